// @vitest-environment node
// Function calls through a real client over a scripted network: answers,
// server error texts, statuses, aborts, and reading failed bodies.
import { describe, expect, it } from 'vitest';
import { createBackendClient } from './client';
import {
  EdgeFunctionError,
  invokeEdgeFunction,
  invokeErrorWithServerMessage,
  isRateLimitedInvoke,
  readInvokeErrorBody,
} from './edgeFunctions';

const URL_ = 'http://127.0.0.1:54321';
const KEY = 'sb_publishable_quorvel_local_standin_key_0001';

function clientAnswering(answer: (url: string, init?: RequestInit) => Promise<Response>) {
  const seen: { url: string; headers: Headers; body: unknown }[] = [];
  const client = createBackendClient({
    url: URL_,
    publishableKey: KEY,
    autoRefreshToken: false,
    fetch: async (input, init) => {
      const url = String(input instanceof Request ? input.url : input);
      seen.push({ url, headers: new Headers(init?.headers), body: init?.body });
      return answer(url, init);
    },
  });
  return { client, seen };
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

describe('invokeEdgeFunction', () => {
  it('posts the JSON body with the key and returns the answer', async () => {
    const { client, seen } = clientAnswering(async () => json(200, { allowed: true }));
    await expect(invokeEdgeFunction('validate-upload', { fileSize: 10 }, undefined, client)).resolves.toEqual({
      allowed: true,
    });
    expect(seen[0]?.url).toBe(`${URL_}/functions/v1/validate-upload`);
    expect(seen[0]?.headers.get('apikey')).toBe(KEY);
    expect(seen[0]?.headers.get('authorization')).toBe(`Bearer ${KEY}`);
    expect(JSON.parse(String(seen[0]?.body))).toEqual({ fileSize: 10 });
  });

  it.each([
    {
      name: 'server error text',
      answer: () => json(403, { error: 'Not your project' }),
      message: 'Not your project',
      status: 403,
    },
    {
      name: 'message when there is no error',
      answer: () => json(409, { message: 'A recap is already being generated' }),
      message: 'A recap is already being generated',
      status: 409,
    },
    {
      name: 'error wins over message',
      answer: () => json(422, { error: 'No speech', message: 'm', code: 'NO_SPEECH' }),
      message: 'No speech',
      status: 422,
    },
    {
      name: "a gateway's HTML page keeps the transport text and the status",
      answer: () =>
        new Response('<html>502 Bad Gateway</html>', { status: 502, headers: { 'content-type': 'text/html' } }),
      message: 'Edge Function returned a non-2xx status code',
      status: 502,
    },
    {
      name: 'a JSON array is no body',
      answer: () => json(500, ['x']),
      message: 'Edge Function returned a non-2xx status code',
      status: 500,
    },
    {
      name: 'no answer at all',
      answer: () => Promise.reject(new TypeError('fetch failed')),
      message: 'Failed to send a request to the Edge Function',
      status: undefined,
    },
  ])('$name', async ({ answer, message, status }) => {
    const { client } = clientAnswering(async () => answer());
    const error = await invokeEdgeFunction('generate-audio-recap', { momId: 'm' }, undefined, client).catch((e) => e);
    expect(error).toBeInstanceOf(EdgeFunctionError);
    expect(error).toMatchObject({ name: 'EdgeFunctionError', message, status });
  });

  it('an aborted call throws an abort error, not a function error', async () => {
    const controller = new AbortController();
    const { client } = clientAnswering(
      (_url, init) =>
        new Promise((_resolve, reject) => {
          const fail = () => reject(new DOMException('aborted', 'AbortError'));
          if (init?.signal?.aborted) fail();
          init?.signal?.addEventListener('abort', fail);
        }),
    );
    const call = invokeEdgeFunction('project-chat', { projectId: 'p' }, controller.signal, client);
    controller.abort();
    const error = await call.catch((e) => e);
    expect(error).not.toBeInstanceOf(EdgeFunctionError);
    expect(error).toMatchObject({ name: 'AbortError', message: 'The operation was aborted.' });
  });
});

describe('reading failed calls', () => {
  const withResponse = (status: number, text: string) =>
    Object.assign(new Error('Edge Function returned a non-2xx status code'), {
      context: new Response(text, { status }),
    });

  it.each([
    { name: 'response body', error: withResponse(400, '{"error":"bad"}'), want: { error: 'bad' } },
    { name: 'response body not JSON', error: withResponse(502, '<html>'), want: null },
    { name: 'string context', error: { context: '{"error":"s"}' }, want: { error: 's' } },
    {
      name: 'object context with error',
      error: { context: { error: 'o', code: 'X' } },
      want: { error: 'o', code: 'X' },
    },
    { name: 'object context without error', error: { context: { status: 1 } }, want: null },
    { name: 'message holding JSON', error: new Error('{"error":"m"}'), want: { error: 'm' } },
    { name: 'scalar JSON', error: { context: '42' }, want: null },
    { name: 'nothing', error: null, want: null },
  ])('readInvokeErrorBody: $name', async ({ error, want }) => {
    expect(await readInvokeErrorBody(error)).toEqual(want);
  });

  it('invokeErrorWithServerMessage uses a non-empty server error only', async () => {
    expect(await invokeErrorWithServerMessage(withResponse(400, '{"error":"Too long"}'))).toEqual(
      new Error('Too long'),
    );
    const blank = withResponse(400, '{"error":"  "}');
    expect(await invokeErrorWithServerMessage(blank)).toBe(blank);
  });

  it.each([
    { name: 'rateLimited true', data: { rateLimited: true }, error: null, want: true },
    { name: 'rateLimited truthy is not enough', data: { rateLimited: 'yes' }, error: null, want: false },
    { name: '429 answer', data: null, error: withResponse(429, ''), want: true },
    { name: 'function error 429', data: null, error: new EdgeFunctionError('slow down', 429), want: true },
    { name: 'other status', data: null, error: withResponse(500, ''), want: false },
  ])('isRateLimitedInvoke: $name', ({ data, error, want }) => {
    expect(isRateLimitedInvoke(data, error)).toBe(want);
  });
});
