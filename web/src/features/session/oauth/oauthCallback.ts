// Reads a "quorvel://auth?..." callback: the authorization code and the
// nonce from its query. Tokens in a fragment are never read.
import { OAUTH_STATE_PARAM } from './pendingOAuth';

export interface OAuthCallback {
  kind: 'pkce';
  code: string;
  state: string | null;
}

export function parseOAuthCallback(raw: string): OAuthCallback | null {
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  const target = url.host || url.pathname.replace(/^\/+|\/+$/g, '');
  if (target !== 'auth') return null;
  const code = url.searchParams.get('code');
  if (!code) return null;
  return { kind: 'pkce', code, state: url.searchParams.get(OAUTH_STATE_PARAM) };
}
