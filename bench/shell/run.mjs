// Shell benchmarks, each printed as a ratio against a bare QWebEngineView in
// the same run: the command round trip (page -> core -> page, median of 1000
// calls), the time from process start to the page's first script and to its
// first rendered screen (median of 5 starts; the baseline is the bare view's
// one-line page), and the asset bundle's compressed size. The backend
// stand-in answers on the build's port, as when the app runs for real.
// Run after building: node bench/shell/run.mjs
import { spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { freePort, launch, makeUserDirs, rawEvaluate, root, startBuildBackend } from '../../tests/e2e/lib/app.mjs';
import { until } from '../../tests/e2e/lib/wait.mjs';

const bare = process.env.QUORVEL_BENCH_BARE ?? join(root, 'build/ci/bench/shell/quorvel_bench_bare_view');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function startBare(dirs) {
  const port = await freePort();
  const started = Date.now();
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', bare], {
    env: {
      ...process.env, HOME: dirs.home, XDG_RUNTIME_DIR: dirs.runtime, QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    },
    detached: true, stdio: 'ignore',
  });
  const exited = new Promise((r) => child.on('exit', r));
  const match = (t) => t.url.startsWith('https://baseline.invalid');
  for (;;) {
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      if (list.some(match)) break;
    } catch { /* not yet */ }
    await new Promise((r) => setTimeout(r, 20));
  }
  return { port, started, match, stop: async () => { process.kill(-child.pid, 'SIGTERM'); await exited; } };
}

const firstScript = `(() => { const m = performance.getEntriesByName('quorvel:first-script')[0]; return m ? performance.timeOrigin + m.startTime : 0; })()`;

const firstScreen = `(() => { const m = performance.getEntriesByName('quorvel:first-screen')[0]; return m ? performance.timeOrigin + m.startTime : 0; })()`;

async function bareStart(dirs) {
  const app = await startBare(dirs);
  const script = await until(() => rawEvaluate(app.port, firstScript, app.match), 'the bare first script');
  const screen = await until(() => rawEvaluate(app.port, firstScreen, app.match), 'the bare first painted line');
  await app.stop();
  return { script: script - app.started, screen: screen - app.started };
}

async function shellStart(dirs) {
  const started = Date.now();
  const app = await launch(dirs);
  const script = await until(() => app.page.evaluate(firstScript), 'the page first script');
  const screen = await until(() => app.page.evaluate(firstScreen), 'the page first screen');
  await app.stop();
  return { script: script - started, screen: screen - started };
}

const bundle = join(root, 'build/ci/src/platform/shell/quorvel_web_assets_bundle/quorvel_web_assets.bin');

const bareRoundTrip = `new Promise((resolve) => new QWebChannel(qt.webChannelTransport, async (ch) => {
  const times = []; let waiting = null;
  ch.objects.echo.pong.connect(() => waiting());
  for (let i = 0; i < 1000; i++) {
    const t = performance.now();
    await new Promise((r) => { waiting = r; ch.objects.echo.ping(String(i)); });
    times.push(performance.now() - t);
  }
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  times.sort((a, b) => a - b); resolve({ median: times[500], mean });
}))`;

const shellRoundTrip = async () => {
  const times = [];
  for (let i = 0; i < 1000; i++) {
    const t = performance.now();
    await window.__SHELL_INTERNALS__.invoke('get_status', {}).catch(() => {});
    times.push(performance.now() - t);
  }
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  times.sort((a, b) => a - b);
  return { median: times[500], mean };
};

const dirs = makeUserDirs();
const backend = await startBuildBackend();
try {
  const b = await startBare(dirs);
  // The channel's transport exists once the one-line page has run.
  await until(() => rawEvaluate(b.port, firstScript, b.match), 'the bare page');
  const bareRt = await until(() => rawEvaluate(b.port, bareRoundTrip, b.match), 'the bare round trip');
  await b.stop();
  const s = await launch(dirs);
  const shellRt = await s.page.evaluate(shellRoundTrip);
  await s.stop();

  const bareScripts = [];
  const bareScreens = [];
  const shellScripts = [];
  const shellScreens = [];
  for (let i = 0; i < 5; i++) {
    const bare = await bareStart(dirs);
    bareScripts.push(bare.script);
    bareScreens.push(bare.screen);
    const shell = await shellStart(dirs);
    shellScripts.push(shell.script);
    shellScreens.push(shell.screen);
  }
  const bs = median(bareScripts);
  const br = median(bareScreens);
  const ss = median(shellScripts);
  const sr = median(shellScreens);
  // performance.now() is coarse (0.1 ms) here, so the mean is printed beside the median.
  console.log(`command round trip (median of 1000): shell ${shellRt.median.toFixed(3)} ms, bare channel ${bareRt.median.toFixed(3)} ms, ratio ${(shellRt.median / bareRt.median).toFixed(2)}`);
  console.log(`command round trip (mean of 1000): shell ${shellRt.mean.toFixed(3)} ms, bare channel ${bareRt.mean.toFixed(3)} ms, ratio ${(shellRt.mean / bareRt.mean).toFixed(2)}`);
  console.log(`process start to first script (median of 5): shell ${ss.toFixed(0)} ms, bare view ${bs.toFixed(0)} ms, ratio ${(ss / bs).toFixed(2)}`);
  console.log(`process start to first rendered screen (median of 5): shell ${sr.toFixed(0)} ms, bare view's one-line page ${br.toFixed(0)} ms, ratio ${(sr / br).toFixed(2)} (goal <= 1.5)`);
  console.log(`page bundle: ${(statSync(process.env.QUORVEL_BENCH_BUNDLE ?? bundle).size / 1024).toFixed(1)} KiB compressed`);
} finally {
  await backend.close();
  dirs.cleanup();
}

