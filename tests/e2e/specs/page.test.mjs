// The main window's page: policy, bridge round trips, refusals, raw bytes,
// the navigation veto and refused new windows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, rawEvaluate, useApp } from '../lib/app.mjs';
import { until } from '../lib/wait.mjs';

describe('main window page', () => {
  const session = useApp();

  test('loads from the app scheme with the bridge and a secure context', async () => {
    const facts = await session.app.page.evaluate(() => ({
      origin: location.origin,
      bridge: typeof window.__SHELL_INTERNALS__?.invoke,
      secure: isSecureContext,
      subtle: typeof crypto.subtle?.digest,
      idb: typeof indexedDB?.open,
      policies: document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]').length,
    }));
    assert.equal(facts.origin, 'quorvel-app://localhost');
    assert.equal(facts.bridge, 'function');
    assert.equal(facts.secure, true);
    assert.equal(facts.subtle, 'function');
    assert.equal(facts.idb, 'function');
    assert.equal(facts.policies, 2, "the application's policy and the document's own");
    // Signed out, the page starts on the sign-in route.
    await session.app.page.waitForFunction(() => location.pathname === '/auth' && document.querySelector('main h1')?.textContent === 'Sign in');
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });

  test('bundle paths fall back to the entry document', async () => {
    const results = await session.app.page.evaluate(async () => {
      const get = (path) =>
        new Promise((resolve) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', path);
          xhr.onload = () => resolve({ type: xhr.getResponseHeader('content-type'), root: xhr.responseText.includes('<div id="root">') });
          xhr.onerror = () => resolve({ error: true });
          xhr.send();
        });
      const script = document.querySelector('script[type="module"]').getAttribute('src');
      return {
        slash: await get('/'),
        route: await get('/projects/p1/meetings/m1'),
        missingScript: await get('/assets/missing-12345678.js'),
        script: await get(script),
        map: await get(script + '.map'),
      };
    });
    assert.deepEqual(results.slash, { type: 'text/html', root: true });
    assert.deepEqual(results.route, { type: 'text/html', root: true });
    assert.deepEqual(results.missingScript, { type: 'text/html', root: true });
    assert.deepEqual(results.script, { type: 'text/javascript', root: false });
    // Source maps are built beside the bundle, never into it: the path falls back to the entry document.
    assert.deepEqual(results.map, { type: 'text/html', root: true });
  });

  test('an inline script is refused by the policy', async () => {
    session.allowViolations((v) => v.directive === 'script-src-elem');
    const outcome = await session.app.page.evaluate(
      () =>
        new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', (e) => resolve({ directive: e.effectiveDirective }), { once: true });
          const s = document.createElement('script');
          s.textContent = 'window.__inlineRan = true;';
          document.head.appendChild(s);
        }),
    );
    assert.equal(outcome.directive, 'script-src-elem');
    assert.equal(await session.app.page.evaluate(() => window.__inlineRan), undefined);
  });

  const roundTrips = [
    { name: 'asynchronous command refused by the engine', command: 'pause_recording', args: {}, error: 'Recording not active' },
    { name: 'unknown command', command: 'no_such_command', args: {}, error: 'Command no_such_command not found' },
    { name: 'plugin outside the permission table', command: 'plugin:window|close', args: {}, error: 'Command plugin:window|close not allowed by ACL' },
    { name: 'granted plugin without an implementation', command: 'plugin:menu|new', args: {}, error: 'Command plugin:menu|new not found' },
    { name: 'opener outside its scope', command: 'plugin:opener|open_url', args: { url: 'file:///etc/passwd' }, error: 'Not allowed to open url file:///etc/passwd' },
  ];
  for (const c of roundTrips) {
    test(`round trip: ${c.name}`, async () => {
      const reply = await invokeInPage(session.app.page, c.command, c.args);
      assert.deepEqual(reply, { ok: false, error: c.error });
    });
  }

  test('round trip: synchronous command answers its value', async () => {
    assert.deepEqual(await invokeInPage(session.app.page, 'get_status'), { ok: true, value: 'idle' });
  });

  test('a granted plugin answers its value', async () => {
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });

  test('concurrent calls are each answered once, in any order', async () => {
    const replies = await session.app.page.evaluate(async () => {
      const calls = [];
      for (let i = 0; i < 50; i++) {
        calls.push(window.__SHELL_INTERNALS__.invoke(i % 2 ? 'get_status' : 'pause_recording', {}).catch((e) => e));
      }
      return Promise.all(calls);
    });
    assert.equal(replies.length, 50);
    replies.forEach((r, i) => assert.equal(r, i % 2 ? 'idle' : 'Recording not active'));
  });

  test('raw bytes arrive as an ArrayBuffer of the right length', async () => {
    const folder = join(session.dirs.appdata, 'Quorvel', 'recordings');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, 'e2e-bytes.ogg');
    const data = Buffer.alloc(70001);
    for (let i = 0; i < data.length; i++) data[i] = i % 251;
    writeFileSync(file, data);
    const reply = await session.app.page.evaluate(async (path) => {
      const buffer = await window.__SHELL_INTERNALS__.invoke('read_recording_file', { filePath: path });
      const view = new Uint8Array(buffer);
      let sum = 0;
      for (const b of view) sum = (sum + b) % 1000003;
      return { isBuffer: buffer instanceof ArrayBuffer, length: buffer.byteLength, sum };
    }, file);
    const expectedSum = data.reduce((s, b) => (s + b) % 1000003, 0);
    assert.deepEqual(reply, { isBuffer: true, length: data.length, sum: expectedSum });
  });

  test('the main window refuses to navigate to an outside https origin', async () => {
    await session.app.page.evaluate(() => {
      location.href = 'https://example.invalid/phish';
    });
    await until(() => session.app.output().includes('refused a navigation of the main window to https://example.invalid'), 'the veto');
    assert.equal(session.app.page.url().startsWith('quorvel-app://localhost/'), true);
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });
});

// Without puppeteer: it holds new targets paused, which would hold window.open too.
describe('new windows', () => {
  const session = useApp({ bare: true });

  test('window.open is refused for the own origin and outside ones', async () => {
    await until(() => rawEvaluate(session.app.port, "document.readyState === 'complete'"), 'the page');
    assert.equal(await rawEvaluate(session.app.port, "window.open('quorvel-app://localhost/index.html') === null"), true);
    assert.equal(await rawEvaluate(session.app.port, "window.open('https://example.invalid/') === null"), true);
    const targets = await (await fetch(`http://127.0.0.1:${session.app.port}/json/list`)).json();
    assert.equal(targets.filter((t) => t.type === 'page').length, 1);
  });
});
