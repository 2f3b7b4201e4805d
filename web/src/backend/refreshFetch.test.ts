// @vitest-environment node
// Token refreshes: what is recorded, and what the auth library gets to see.
import { describe, expect, it, vi } from 'vitest';
import type { RefreshOutcome } from './authDiagnostics';
import { instrumentRefreshFetch } from './refreshFetch';

const REFRESH_URL = 'http://127.0.0.1:54321/auth/v1/token?grant_type=refresh_token';

function answering(status: number, body: string) {
  return vi.fn(async () => new Response(body, { status, statusText: 'Said', headers: { 'x-kept': 'yes' } }));
}

function instrumented(base: typeof fetch) {
  const outcomes: RefreshOutcome[] = [];
  const warnings: string[] = [];
  const wrapped = instrumentRefreshFetch(base, {
    record: (o) => outcomes.push(o),
    warn: (m) => warnings.push(m),
    now: () => 1000,
  });
  return { wrapped, outcomes, warnings };
}

describe('instrumentRefreshFetch', () => {
  it.each([
    { name: 'success', status: 200, body: '{}', seen: 200, code: undefined, warned: false },
    {
      name: 'rate limit without a fatal code',
      status: 429,
      body: '{"error_code":"over_request_rate_limit"}',
      seen: 503,
      code: 'over_request_rate_limit',
      warned: true,
    },
    {
      name: "captive portal's 403 page",
      status: 403,
      body: '<html>log in to the wifi</html>',
      seen: 503,
      code: undefined,
      warned: true,
    },
    {
      name: 'refresh token not found',
      status: 400,
      body: '{"error_code":"refresh_token_not_found"}',
      seen: 400,
      code: 'refresh_token_not_found',
      warned: false,
    },
    {
      name: 'already used, as code',
      status: 400,
      body: '{"code":"refresh_token_already_used"}',
      seen: 400,
      code: 'refresh_token_already_used',
      warned: false,
    },
    {
      name: 'invalid grant, as error',
      status: 400,
      body: '{"error":"invalid_grant"}',
      seen: 400,
      code: 'invalid_grant',
      warned: false,
    },
    {
      name: 'numeric code falls to error',
      status: 401,
      body: '{"code":401,"error":"bad_jwt"}',
      seen: 401,
      code: 'bad_jwt',
      warned: false,
    },
    {
      name: 'server error reaches it unchanged',
      status: 502,
      body: 'bad gateway',
      seen: 502,
      code: undefined,
      warned: false,
    },
  ])('$name', async ({ status, body, seen, code, warned }) => {
    const { wrapped, outcomes, warnings } = instrumented(answering(status, body));
    const response = await wrapped(REFRESH_URL, { method: 'POST' });
    expect(response.status).toBe(seen);
    // The auth library can still read the whole answer.
    expect(await response.text()).toBe(body);
    if (seen !== status) {
      expect(response.statusText).toBe('Said');
      expect(response.headers.get('x-kept')).toBe('yes');
    }
    expect(outcomes).toEqual([{ ok: status < 300, status, ...(code ? { errorCode: code } : {}), at: 1000 }]);
    expect(warnings.length > 0).toBe(warned);
  });

  it('names the status and code in its warning', async () => {
    const { wrapped, warnings } = instrumented(answering(429, '{"error_code":"over_request_rate_limit"}'));
    await wrapped(REFRESH_URL);
    expect(warnings).toEqual([
      '[Auth] refresh failed with 429 (over_request_rate_limit); treating as retryable so the session is not discarded',
    ]);
  });

  it('records a transport failure as status 0 and re-throws it', async () => {
    const failure = new TypeError('Failed to fetch');
    const { wrapped, outcomes } = instrumented(vi.fn(async () => Promise.reject(failure)));
    await expect(wrapped(new URL(REFRESH_URL))).rejects.toBe(failure);
    expect(outcomes).toEqual([{ ok: false, status: 0, at: 1000 }]);
  });

  it('passes every other request through untouched', async () => {
    const answer = new Response('{"error":"x"}', { status: 429 });
    const base = vi.fn(async () => answer);
    const { wrapped, outcomes } = instrumented(base);
    for (const url of [
      'http://127.0.0.1:54321/auth/v1/token?grant_type=password',
      'http://127.0.0.1:54321/rest/v1/projects?select=*',
    ]) {
      expect(await wrapped(url)).toBe(answer);
    }
    expect(outcomes).toEqual([]);
  });

  it('never fails the request when recording fails', async () => {
    const wrapped = instrumentRefreshFetch(answering(200, '{}'), {
      record: () => {
        throw new Error('full');
      },
    });
    expect((await wrapped(REFRESH_URL)).status).toBe(200);
  });
});
