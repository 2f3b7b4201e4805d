// Window size and position are saved on exit and restored on the next start.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, makeUserDirs } from '../lib/app.mjs';

async function runAndExit(dirs, check) {
  const app = await launch(dirs);
  const seen = check ? await check(app.page) : undefined;
  // Not awaited: the process may end before the reply arrives.
  void app.page.evaluate(() => window.__SHELL_INTERNALS__.invoke('plugin:process|exit', { code: 0 })).catch(() => {});
  const { code } = await app.exited;
  app.browser.disconnect();
  return { code, seen };
}

describe('window state', () => {
  const dirs = makeUserDirs();
  const stateFile = join(dirs.appdata, 'com.ostrany.quorvel', '.window-state.json');
  after(() => dirs.cleanup());

  test('a first start opens centred at 1200 x 800 and saves that on exit', async () => {
    const { code } = await runAndExit(dirs);
    assert.equal(code, 0);
    const main = JSON.parse(readFileSync(stateFile, 'utf8')).main;
    assert.deepEqual(
      { width: main.width, height: main.height, x: main.x, y: main.y, maximized: main.maximized, fullscreen: main.fullscreen },
      { width: 1200, height: 800, x: (1920 - 1200) / 2, y: (1080 - 800) / 2, maximized: false, fullscreen: false },
    );
  });

  test('size and position survive a restart', async () => {
    const state = JSON.parse(readFileSync(stateFile, 'utf8'));
    Object.assign(state.main, { width: 1000, height: 700, x: 100, y: 120, prev_x: 100, prev_y: 120 });
    writeFileSync(stateFile, JSON.stringify(state));
    const { code, seen } = await runAndExit(dirs, (page) => page.evaluate(() => window.innerWidth));
    assert.equal(code, 0);
    assert.equal(seen, 1000);
    const main = JSON.parse(readFileSync(stateFile, 'utf8')).main;
    assert.deepEqual([main.width, main.height, main.x, main.y], [1000, 700, 100, 120]);
  });

  test('a size below the minimum is raised to 800 x 600', async () => {
    const state = JSON.parse(readFileSync(stateFile, 'utf8'));
    Object.assign(state.main, { width: 300, height: 200 });
    writeFileSync(stateFile, JSON.stringify(state));
    assert.equal((await runAndExit(dirs)).code, 0);
    const main = JSON.parse(readFileSync(stateFile, 'utf8')).main;
    assert.deepEqual([main.width, main.height], [800, 600]);
  });
});
