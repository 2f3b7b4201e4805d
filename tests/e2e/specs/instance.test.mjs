// Single instance: a second start hands its arguments to the running one.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnApp, useApp } from '../lib/app.mjs';

describe('second instance', () => {
  const session = useApp();

  test('forwards "quorvel://auth?x=1" as "deep-link-received" and exits 0', async () => {
    await session.app.page.evaluate(() => {
      window.__links = [];
      window.__SHELL_INTERNALS__.listen('deep-link-received', (e) => window.__links.push(e.payload));
    });
    const second = spawnApp(session.dirs, { args: ['--flag', 'quorvel://auth?x=1', 'quorvel://second'] });
    const { code } = await second.exited;
    assert.equal(code, 0);
    await session.app.page.waitForFunction(() => window.__links.length > 0);
    assert.deepEqual(await session.app.page.evaluate(() => window.__links), ['quorvel://auth?x=1']);
  });

  test('a link in capital letters is not forwarded', async () => {
    await session.app.page.evaluate(() => {
      window.__links = [];
    });
    const second = spawnApp(session.dirs, { args: ['QUORVEL://auth?x=2'] });
    assert.equal((await second.exited).code, 0);
    // A forwarded start always brings the window forward; the link list stays empty.
    const third = spawnApp(session.dirs, { args: ['quorvel://after'] });
    assert.equal((await third.exited).code, 0);
    await session.app.page.waitForFunction(() => window.__links.length > 0);
    assert.deepEqual(await session.app.page.evaluate(() => window.__links), ['quorvel://after']);
  });
});
