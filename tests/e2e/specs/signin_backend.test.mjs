// The sign-in window over a page of the backend stand-in: its own scripts
// reach no command (no bridge object, no channel transport, no application
// scheme), and the provider's redirect to "quorvel://auth?..." reaches the
// main page as "deep-link-received". Plain CDP only: puppeteer would hold the
// new window paused.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBare, makeUserDirs, rawEvaluate } from '../lib/app.mjs';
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
  let dirs;
  let app;
  let backend;
  before(async () => {
    dirs = makeUserDirs();
    backend = await startBackend();
    await backend.answer('/signin', {
      headers: { 'content-type': 'text/html; charset=utf-8' },
      body: `<!doctype html><title>provider</title><script>${probe}</script>`,
    });
    await backend.answer('/authorize', {
      status: 302,
      headers: { location: 'quorvel://auth?code=from-backend&qz_state=s9' },
    });
    app = await launchBare(dirs);
    await until(() => rawEvaluate(app.port, "document.readyState === 'complete'"), 'the page');
    await rawEvaluate(
      app.port,
      "window.__links = []; window.__SHELL_INTERNALS__.listen('deep-link-received', (e) => window.__links.push(e.payload)); true",
    );
  });
  after(async () => {
    await app?.stop();
    await backend?.close();
    dirs?.cleanup();
  });

  const call = (cmd, args) =>
    rawEvaluate(
      app.port,
      `window.__SHELL_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }))`,
    );
  const pages = async () =>
    (await (await fetch(`http://127.0.0.1:${app.port}/json/list`)).json()).filter((t) => t.type === 'page');

  test("the provider's script finds no way to call a command", async () => {
    assert.deepEqual(await call('open_auth_window', { url: `${backend.url}/signin` }), { ok: true, v: null });
    const isSignIn = (t) => t.url === `${backend.url}/signin`;
    await until(async () => (await pages()).some(isSignIn), 'the sign-in page');
    const title = await until(
      () => rawEvaluate(app.port, "document.title.startsWith('probe:') && document.title", isSignIn),
      'the probe',
    );
    assert.equal(title, 'probe:none');
  });

  test("the provider's redirect reaches the main page as a deep link", async () => {
    assert.deepEqual(await call('open_auth_window', { url: `${backend.url}/authorize` }), { ok: true, v: null });
    await until(() => rawEvaluate(app.port, 'window.__links.length > 0'), 'the deep link');
    assert.deepEqual(await rawEvaluate(app.port, 'window.__links'), ['quorvel://auth?code=from-backend&qz_state=s9']);
    await until(async () => (await pages()).length === 1, 'the sign-in window to close');
    assert.equal(app.output().includes('from-backend'), false, 'the query is never logged');
  });
});
