// The client's network function: every request passes through unchanged,
// except token refreshes. Their outcome is recorded for the sign-out
// diagnostics, and a 4xx refusal that does not end the session (a rate limit,
// a captive portal's 403) reaches the auth library as a 503, which it retries
// while keeping the session.
import { authDiagnostics, type RefreshOutcome } from './authDiagnostics';

/** Refusal codes that really end the session: the auth library sees them unchanged. */
export const FATAL_REFRESH_ERROR_CODES: readonly string[] = [
  'refresh_token_not_found',
  'refresh_token_already_used',
  'invalid_grant',
  'session_not_found',
  'session_expired',
  'user_banned',
  'user_not_found',
  'bad_jwt',
];

/** The status a non-fatal 4xx refusal is handed on with. */
export const RETRIABLE_REFRESH_STATUS = 503;

export function isRefreshRequest(url: string): boolean {
  return url.includes('/auth/v1/token') && url.includes('grant_type=refresh_token');
}

function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

async function errorCodeOf(response: Response): Promise<string> {
  try {
    const body: unknown = await response.clone().json();
    if (typeof body !== 'object' || body === null) return '';
    const { error_code, code, error } = body as Record<string, unknown>;
    if (typeof error_code === 'string' && error_code) return error_code;
    if (typeof code === 'string' && code) return code;
    return typeof error === 'string' ? error : '';
  } catch {
    return '';
  }
}

export interface RefreshFetchOptions {
  record?: (outcome: RefreshOutcome) => void;
  warn?: (message: string) => void;
  now?: () => number;
}

export function instrumentRefreshFetch(base: typeof fetch, options: RefreshFetchOptions = {}): typeof fetch {
  const record = (outcome: RefreshOutcome) => {
    try {
      (options.record ?? ((o) => authDiagnostics.recordRefreshOutcome(o)))(outcome);
    } catch {
      // Recording never fails the request.
    }
  };
  const warn = options.warn ?? ((message: string) => console.warn(message));
  const now = options.now ?? Date.now;

  return async (input, init) => {
    if (!isRefreshRequest(requestUrl(input))) return base(input, init);
    let response: Response;
    try {
      response = await base(input, init);
    } catch (error) {
      record({ ok: false, status: 0, at: now() });
      throw error;
    }
    if (response.ok) {
      record({ ok: true, status: response.status, at: now() });
      return response;
    }
    const code = await errorCodeOf(response);
    record({ ok: false, status: response.status, ...(code ? { errorCode: code } : {}), at: now() });
    if (response.status < 400 || response.status > 499 || FATAL_REFRESH_ERROR_CODES.includes(code)) return response;
    warn(
      `[Auth] refresh failed with ${response.status}${code ? ` (${code})` : ''}; treating as retryable so the session is not discarded`,
    );
    return new Response(response.body, {
      status: RETRIABLE_REFRESH_STATUS,
      statusText: response.statusText,
      headers: response.headers,
    });
  };
}
