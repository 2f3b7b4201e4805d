// The sign-in window over a page of the backend stand-in: its own scripts
// reach no command (no bridge object, no channel transport, no application
// scheme), and the provider's redirect to "quorvel://auth?..." reaches the
// main page as "deep-link-received". Plain CDP only: puppeteer would hold the
// new window paused.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { collectDeepLinks, rawEvaluate, useApp } from '../lib/app.mjs';
import { startBackend } from '../lib/backend.mjs';
import { until } from '../lib/wait.mjs';

// Runs in the sign-in window as the provider's own script; its findings go
// into the document title.
const probe = `
  (async () => {
    const found = [];
    if (typeof window.__SHELL_INTERNALS__ !== 'undefined') found.push('internals');
    if (typeof window.qt !== 'undefined') found.push('qt');
    if (typeof window.QWebChannel !== 'undefined') found.push('webchannel');
    try {
      await fetch('quorvel-app://localhost/index.html');
      found.push('app-scheme');
    } catch {}
    document.title = 'probe:' + (found.join(',') || 'none');
  })();`;

describe('sign-in window over the backend stand-in', () => {
  let backend;
  const session = useApp({
    bare: true,
    async prepare() {
      backend = await startBackend();
      await backend.answer('/signin', {
        headers: { 'content-type': 'text/html; charset=utf-8' },
        body: `<!doctype html><title>provider</title><script>${probe}</script>`,
      });
      await backend.answer('/authorize', {
        status: 302,
        headers: { location: 'quorvel://auth?code=from-backend&qz_state=s9' },
      });
    },
    teardown: () => backend?.close(),
  });
  before(() => collectDeepLinks(session.app.port));

  const call = (cmd, args) =>
    rawEvaluate(
      session.app.port,
      `window.__SHELL_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }))`,
    );
  const pages = async () =>
    (await (await fetch(`http://127.0.0.1:${session.app.port}/json/list`)).json()).filter((t) => t.type === 'page');

  test("the provider's script finds no way to call a command", async () => {
    assert.deepEqual(await call('open_auth_window', { url: `${backend.url}/signin` }), { ok: true, v: null });
    const isSignIn = (t) => t.url === `${backend.url}/signin`;
    await until(async () => (await pages()).some(isSignIn), 'the sign-in page');
    const title = await until(
      () => rawEvaluate(session.app.port, "document.title.startsWith('probe:') && document.title", isSignIn),
      'the probe',
    );
    assert.equal(title, 'probe:none');
  });

  test("the provider's redirect reaches the main page as a deep link", async () => {
    assert.deepEqual(await call('open_auth_window', { url: `${backend.url}/authorize` }), { ok: true, v: null });
    await until(() => rawEvaluate(session.app.port, 'window.__links.length > 0'), 'the deep link');
    assert.deepEqual(await rawEvaluate(session.app.port, 'window.__links'), ['quorvel://auth?code=from-backend&qz_state=s9']);
    await until(async () => (await pages()).length === 1, 'the sign-in window to close');
    assert.equal(session.app.output().includes('from-backend'), false, 'the query is never logged');
  });
});
