// @vitest-environment node
// Which refresh answers the pinned auth library retries (keeping the session)
// and which end the session, with and without the refresh instrumentation,
// so a library upgrade cannot silently turn a server error into a sign-out.
import { isAuthRetryableFetchError } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { isNetworkRefreshStatus } from './authDiagnostics';
import { createBackendClient } from './client';
import { instrumentRefreshFetch, RETRIABLE_REFRESH_STATUS } from './refreshFetch';

const URL_ = 'http://127.0.0.1:54321';
const KEY = 'sb_publishable_quorvel_local_standin_key_0001';

describe('retriable refresh answers', () => {
  // What the pinned auth library makes of a status: a retriable error keeps
  // the session and retries, any other error on a refresh ends it.
  async function libraryVerdict(status: number, body: string) {
    const client = createBackendClient({
      url: URL_,
      publishableKey: KEY,
      autoRefreshToken: false,
      fetch: instrumentRefreshFetch(async () => new Response(body, { status }), { record: () => {}, warn: () => {} }),
    });
    // getUser goes through the same request path as a refresh.
    const { error } = await client.auth.getUser('a.b.c');
    return error;
  }

  it.each([500, 502, 503, 504, RETRIABLE_REFRESH_STATUS])('the library retries %s', async (status) => {
    expect(isAuthRetryableFetchError(await libraryVerdict(status, '{}'))).toBe(true);
    expect(isNetworkRefreshStatus(status)).toBe(true);
  });

  it.each([400, 401, 403, 429])('the library takes %s as final', async (status) => {
    expect(isAuthRetryableFetchError(await libraryVerdict(status, '{"error_code":"x"}'))).toBe(false);
    expect(isNetworkRefreshStatus(status)).toBe(false);
  });

  it.each([
    { status: 429, body: '{"error_code":"over_request_rate_limit"}', retried: true },
    { status: 403, body: '<html>portal</html>', retried: true },
    { status: 400, body: '{"error_code":"refresh_token_not_found"}', retried: false },
    { status: 400, body: '{"error_code":"refresh_token_already_used"}', retried: false },
  ])('a refresh answered $status $body is retried: $retried', async ({ status, body, retried }) => {
    const fetch = instrumentRefreshFetch(async () => new Response(body, { status }), {
      record: () => {},
      warn: () => {},
    });
    const response = await fetch(`${URL_}/auth/v1/token?grant_type=refresh_token`, { method: 'POST' });
    expect(isAuthRetryableFetchError(await libraryVerdict(response.status, body))).toBe(retried);
  });
});
