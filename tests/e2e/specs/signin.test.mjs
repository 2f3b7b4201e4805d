// The sign-in window: the provider's redirect to "quorvel://auth" reaches the
// page as "deep-link-received" and the window closes. Plain CDP only: puppeteer
// would hold the new window paused.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { collectDeepLinks, rawEvaluate, useApp } from '../lib/app.mjs';
import { serve } from '../lib/server.mjs';
import { until } from '../lib/wait.mjs';

describe('sign-in window', () => {
  let server;
  const pageAgents = [];
  const session = useApp({
    bare: true,
    async prepare() {
      server = await serve({
        '/authorize': { status: 302, headers: { location: 'quorvel://auth?code=abc&qz_state=n1' } },
        '/page': (req) => {
          pageAgents.push(req.headers['user-agent'] ?? '');
          return { headers: { 'content-type': 'text/html' }, body: '<title>provider</title>' };
        },
      });
    },
    teardown: () => server?.close(),
  });
  before(() => collectDeepLinks(session.app.port));

  const call = (cmd, args) =>
    rawEvaluate(
      session.app.port,
      `window.__SHELL_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }))`,
    );
  const pages = async () =>
    (await (await fetch(`http://127.0.0.1:${session.app.port}/json/list`)).json()).filter((t) => t.type === 'page');

  test('an unparsable URL is refused and opens nothing', async () => {
    const reply = await call('open_auth_window', { url: 'not a url' });
    assert.equal(reply.ok, false);
    assert.match(reply.e, /^Invalid OAuth URL: /);
    assert.equal((await pages()).length, 1);
  });

  test('the redirect reaches the page whole and the window closes', async () => {
    assert.deepEqual(await call('open_auth_window', { url: `${server.url}/page` }), { ok: true, v: null });
    await until(async () => (await pages()).some((t) => t.url === `${server.url}/page`), 'the sign-in page');
    // The provider sees the sign-in window's own user agent on the request itself
    // (the window's address is known before its request has arrived).
    await until(() => pageAgents.length > 0, "the sign-in page's request");
    assert.ok(pageAgents.length > 0 && pageAgents.every((ua) => ua.includes('Windows NT 10.0')), `user agents: ${pageAgents}`);
    const inSignIn = await until(
      () => rawEvaluate(session.app.port, "document.readyState === 'complete' && [typeof window.__SHELL_INTERNALS__, typeof window.qt].join()", (t) => t.url === `${server.url}/page`),
      'the sign-in page to load',
    );
    assert.equal(inSignIn, 'undefined,undefined', 'no bridge in the sign-in window');
    // The page's script sees it too; the engine hands the override to a fresh
    // renderer a moment after the document starts, so this waits for it (bounded).
    await until(
      () => rawEvaluate(session.app.port, "navigator.userAgent.includes('Windows NT 10.0')", (t) => t.url === `${server.url}/page`),
      "the sign-in page's script to see the sign-in user agent",
    );
    // Opening again replaces the first window.
    assert.deepEqual(await call('open_auth_window', { url: `${server.url}/authorize` }), { ok: true, v: null });
    await until(() => rawEvaluate(session.app.port, 'window.__links.length > 0'), 'the deep link');
    assert.deepEqual(await rawEvaluate(session.app.port, 'window.__links'), ['quorvel://auth?code=abc&qz_state=n1']);
    await until(async () => (await pages()).length === 1, 'the sign-in window to close');
    assert.equal(session.app.output().includes('code=abc'), false, 'the query is never logged');
  });

  test('closing without a sign-in window answers null', async () => {
    assert.deepEqual(await call('close_auth_window', {}), { ok: true, v: null });
  });
});
