// Two starts at the same moment over one set of user folders: exactly one
// becomes the running instance, the other hands over its arguments and ends
// with 0, and a later start still reaches the survivor. Raced many times, both
// starts under one X server so they really start together.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { executable, makeUserDirs } from '../lib/app.mjs';
import { until } from '../lib/wait.mjs';

const kTrials = 6;

const race = `
"$QUORVEL_EXE" & a=$!
"$QUORVEL_EXE" & b=$!
wait -n
echo "first-ended $?"
"$QUORVEL_EXE" quorvel://third
echo "third-ended $?"
wait
`;

function startRace(dirs) {
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', 'bash', '-c', race], {
    env: {
      ...process.env,
      QUORVEL_EXE: executable,
      HOME: dirs.home,
      XDG_RUNTIME_DIR: dirs.runtime,
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      APPDATA: dirs.appdata,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
      QT_QPA_PLATFORM: 'xcb',
      QUORVEL_LOG: 'info',
    },
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  let ended = false;
  const exited = new Promise((resolveExit) =>
    child.on('exit', (code) => {
      ended = true;
      resolveExit(code);
    }),
  );
  return {
    output: () => output,
    running: () => !ended,
    async stop() {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        /* already gone */
      }
      await exited;
      // The folders go only once every process of the race has ended.
      await until(() => {
        try {
          process.kill(-child.pid, 0);
          return false;
        } catch {
          return true;
        }
      }, 'the race to end');
    },
  };
}

describe('two starts at the same moment', () => {
  for (let trial = 1; trial <= kTrials; trial++) {
    test(`trial ${trial}: one instance runs, the other forwards and ends with 0`, async () => {
      const dirs = makeUserDirs();
      const run = startRace(dirs);
      try {
        await until(() => run.output().includes('third-ended') || !run.running(), 'both starts and a third', {
          attempts: 2400,
        });
        const out = run.output();
        assert.match(out, /first-ended 0\n/, out);
        assert.match(out, /third-ended 0\n/, out);
        assert.equal(run.running(), true, 'the running instance is still up');
      } finally {
        await run.stop();
        dirs.cleanup();
      }
    });
  }
});
