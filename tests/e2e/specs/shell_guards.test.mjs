// What page code cannot do to the main window: open a bundle file that is not
// an HTML document (or about:blank) as a page, reach the bridge's channel
// transport, or zoom the web view with Ctrl and the wheel. Also: many raw
// replies waiting at once, and payloads that are not JSON objects.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, launch, makeUserDirs } from '../lib/app.mjs';
import { until } from '../lib/wait.mjs';

// Resolves with what the page's bridge answers, or 'no answer' after `ms`.
function answerOf(page, command, args = {}, ms = 10000) {
  return page.evaluate(
    (cmd, a, limit) =>
      Promise.race([
        window.__SHELL_INTERNALS__.invoke(cmd, a).then(
          (v) => ({ ok: true, value: v }),
          (e) => ({ ok: false, error: e }),
        ),
        new Promise((r) => setTimeout(() => r('no answer'), limit)),
      ]),
    command,
    args,
    ms,
  );
}

describe('main window guards', () => {
  let dirs;
  let app;
  before(async () => {
    dirs = makeUserDirs();
    app = await launch(dirs);
  });
  after(async () => {
    await app?.stop();
    dirs?.cleanup();
  });

  async function onFreshDocument() {
    await app.page.waitForFunction(
      () => location.origin === 'quorvel-app://localhost' && document.readyState === 'complete' && window.__SHELL_INTERNALS__,
    );
  }

  test('bundle files that are not HTML are typed as what they are', async () => {
    const types = await app.page.evaluate(async () => {
      const entry = document.querySelector('script[type="module"][src]').src;
      const style = document.querySelector('link[rel="stylesheet"][href]').href;
      const out = {};
      for (const [name, url] of [
        ['script', entry],
        ['stylesheet', style],
        ['document', '/index.html'],
        ['route', '/projects/p-1'],
      ]) {
        out[name] = await new Promise((resolve) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', url, true);
          xhr.onload = () => resolve(xhr.getResponseHeader('content-type'));
          xhr.onerror = () => resolve('failed');
          xhr.send();
        });
      }
      return out;
    });
    assert.deepEqual(types, {
      script: 'text/javascript',
      stylesheet: 'text/css',
      document: 'text/html',
      route: 'text/html',
    });
  });

  test('a bundle file that is not HTML is never opened as a page; routes of the page are', async () => {
    await app.page.evaluate(() => {
      window.__marker = 'still here';
    });
    const script = await app.page.evaluate(() => document.querySelector('script[type="module"][src]').src);
    // Browser-initiated (CDP) and page-initiated navigations both meet the veto.
    await assert.rejects(app.page.goto(script));
    await app.page.evaluate((url) => {
      location.href = url;
    }, script);
    await until(() => app.output().includes(`refused a navigation of the main window to ${script}`), 'the veto');
    assert.equal(await app.page.evaluate(() => window.__marker), 'still here');
    assert.deepEqual(await invokeInPage(app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });

    await app.page.goto('quorvel-app://localhost/projects/p-1/meetings/m-2');
    await onFreshDocument();
    assert.equal(await app.page.evaluate(() => location.pathname), '/projects/p-1/meetings/m-2');
    assert.deepEqual(await invokeInPage(app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });

  test('about:blank is refused like any outside navigation', async () => {
    await app.page.evaluate(() => {
      location.href = 'about:blank';
    });
    await until(() => app.output().includes('refused a navigation of the main window to about:blank'), 'the veto');
    await onFreshDocument();
    assert.equal(app.page.url().startsWith('quorvel-app://localhost/'), true);
    assert.deepEqual(await invokeInPage(app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });

  test('page code cannot start a second channel client that cuts the bridge off', async () => {
    const seen = await app.page.evaluate(() => {
      const tries = {};
      const attempt = (name, work) => {
        try {
          work();
          tries[name] = 'done';
        } catch {
          tries[name] = 'refused';
        }
      };
      // What a second client does on the transport, or page code in its place.
      attempt('delete the client', () => delete window.QWebChannel);
      tries.client = typeof window.QWebChannel;
      const transport = window.qt?.webChannelTransport;
      attempt('take the messages', () => {
        const mine = () => {};
        transport.onmessage = mine;
        if (transport.onmessage !== mine) throw new Error('kept');
      });
      attempt('send on the transport', () => transport.send(JSON.stringify({ type: 3, id: 0 })));
      attempt('replace the transport', () => {
        window.qt.webChannelTransport = { send() {}, onmessage: null };
        if (window.qt.webChannelTransport === transport) throw new Error('kept');
      });
      attempt('replace qt', () => {
        window.qt = { webChannelTransport: { send() {}, onmessage: null } };
        if (window.qt.webChannelTransport === transport) throw new Error('kept');
      });
      return tries;
    });
    assert.deepEqual(seen, {
      'delete the client': 'done',
      client: 'undefined',
      'take the messages': 'refused',
      'send on the transport': 'refused',
      'replace the transport': 'refused',
      'replace qt': 'refused',
    });
    assert.deepEqual(await answerOf(app.page, 'plugin:app|version'), { ok: true, value: '1.1.3' });
  });

  test('Ctrl with the mouse wheel does not zoom the page', async () => {
    await app.page.evaluate(() => {
      window.__wheels = 0;
      window.addEventListener('wheel', (e) => {
        if (e.ctrlKey) window.__wheels++;
      });
    });
    const scale = () =>
      app.page.evaluate(
        () =>
          new Promise((r) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => r({ ratio: window.devicePixelRatio, width: window.innerWidth })),
            ),
          ),
      );
    const before = await scale();
    const session = await app.page.target().createCDPSession();
    try {
      for (const deltaY of [-120, -120, -120]) {
        await session.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x: 300, y: 300, deltaX: 0, deltaY, modifiers: 2 });
      }
    } finally {
      await session.detach();
    }
    await app.page.waitForFunction(() => window.__wheels >= 3);
    assert.deepEqual(await scale(), before);
  });

  test('more than 64 raw replies waiting at once all arrive', async () => {
    const folder = join(dirs.appdata, 'Quorvel', 'recordings');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, 'e2e-many.ogg');
    writeFileSync(file, Buffer.alloc(4096, 7));
    const lengths = await app.page.evaluate(async (path) => {
      const calls = [];
      for (let i = 0; i < 100; i++) {
        calls.push(
          window.__SHELL_INTERNALS__.invoke('read_recording_file', { filePath: path }).then(
            (b) => b.byteLength,
            (e) => String(e),
          ),
        );
      }
      return Promise.all(calls);
    }, file);
    assert.deepEqual(lengths, new Array(100).fill(4096));
  });

  test('a payload that is not a JSON object: commands without keys answer, keyed ones name the key', async () => {
    const cases = [
      { command: 'get_status', args: [1, 2], expected: { ok: true, value: 'idle' } },
      { command: 'get_status', args: 'text', expected: { ok: true, value: 'idle' } },
      { command: 'get_status', args: null, expected: { ok: true, value: 'idle' } },
      {
        command: 'open_auth_window',
        args: ['https://example.invalid/'],
        expected: {
          ok: false,
          error: 'invalid args `url` for command `open_auth_window`: command open_auth_window missing required key url',
        },
      },
      {
        command: 'open_auth_window',
        args: 7,
        expected: {
          ok: false,
          error: 'invalid args `url` for command `open_auth_window`: command open_auth_window missing required key url',
        },
      },
    ];
    for (const c of cases) {
      assert.deepEqual(await invokeInPage(app.page, c.command, c.args), c.expected, `${c.command} ${JSON.stringify(c.args)}`);
    }
  });
});
