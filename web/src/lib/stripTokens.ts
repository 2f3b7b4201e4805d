// Removes credentials from a URL or query text before it reaches crash
// reporting: the values of token-like parameters become "[redacted]".
const NAMED = /((?:access_token|refresh_token|provider_token|token_hash|apikey|api_key)=)[^&#]*/gi;
// "code" and a bare "token" only as whole parameter names (not error_code).
const CODE_OR_TOKEN = /((?:^|[?&#])(?:code|token)=)[^&#]*/gi;

export function stripTokens(url: string): string {
  return url.replace(NAMED, '$1[redacted]').replace(CODE_OR_TOKEN, '$1[redacted]');
}
