// Starts the real desktop executable under xvfb-run with remote debugging on
// loopback and temporary HOME/XDG folders, and connects puppeteer-core to it.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, beforeEach } from 'node:test';
import puppeteer from 'puppeteer-core';
import { drainGroup, signalGroup } from './process_group.mjs';
import { assertNoUnexpectedViolations, recordViolations } from './csp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../../..');
export const executable =
  process.env.QUORVEL_EXE ?? join(root, 'build/ci/src/app/quorvel');

/** A fresh set of user folders for one test (removed by cleanup()). */
export function makeUserDirs() {
  const base = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  const dirs = {
    base,
    home: join(base, 'home'),
    runtime: join(base, 'run'),
    data: join(base, 'data'),
    config: join(base, 'config'),
    appdata: join(base, 'appdata'),
  };
  for (const d of [dirs.home, dirs.runtime, dirs.data, dirs.config, dirs.appdata]) mkdirSync(d, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  // Called only once the application's processes are gone; a file system that
  // is still settling (a late unlink, a busy mount) gets a few retries.
  dirs.cleanup = () => rmSync(base, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  return dirs;
}

/**
 * The backend origin the executable was built against (its CMake cache beside
 * the build; QUORVEL_E2E_BACKEND_URL overrides), so the stand-in listens where
 * the page and the core will look.
 */
export function buildBackendUrl() {
  if (process.env.QUORVEL_E2E_BACKEND_URL) return process.env.QUORVEL_E2E_BACKEND_URL;
  for (let dir = dirname(executable); dir !== dirname(dir); dir = dirname(dir)) {
    const cache = join(dir, 'CMakeCache.txt');
    if (!existsSync(cache)) continue;
    const m = /^QUORVEL_BACKEND_URL:STRING=(.*)$/m.exec(readFileSync(cache, 'utf8'));
    if (m) return m[1].trim();
  }
  return 'http://127.0.0.1:54321';
}

async function portIsFree(port) {
  return new Promise((resolveFree) => {
    const server = createServer();
    server.once('error', () => resolveFree(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolveFree(true)));
  });
}

/** The stand-in on the build's backend port; waits a bounded time for the port to be free. */
export async function startBuildBackend() {
  const url = new URL(buildBackendUrl());
  if (url.hostname !== '127.0.0.1' || url.protocol !== 'http:') {
    throw new Error(`the build talks to ${url.origin}, not to a stand-in on 127.0.0.1`);
  }
  const port = Number(url.port);
  for (let i = 0; !(await portIsFree(port)); i++) {
    if (i === 600) throw new Error(`port ${port} (the build's backend) stayed in use by another process`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const { startBackend } = await import('./backend.mjs');
  return startBackend({ port });
}

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

function environment(dirs, port, extra) {
  return {
    ...process.env,
    HOME: dirs.home,
    XDG_RUNTIME_DIR: dirs.runtime,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    APPDATA: dirs.appdata,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    QT_QPA_PLATFORM: 'xcb',
    QUORVEL_LOG: process.env.QUORVEL_LOG ?? 'info',
    ...extra,
  };
}

let launches = 0;

/**
 * Runs the executable as its own process group. `exited` resolves with
 * {code, signal, output} once the wrapper has ended and no process of the
 * group is left (stragglers are killed after a grace period).
 */
export function spawnApp(dirs, { args = [], env = {}, port = 0 } = {}) {
  // The display's cookie in the test's own folder (one file per launch, as
  // launches may overlap), so a test can reach the display too (lib/x11.mjs).
  const xauthority = join(dirs.base, `Xauthority.${++launches}`);
  const child = spawn(
    'xvfb-run',
    ['-a', '-f', xauthority, '-s', '-screen 0 1920x1080x24', executable, ...args],
    { env: environment(dirs, port, env), detached: true, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const ended = new Promise((resolveExit) => {
    child.on('exit', (code, signal) => resolveExit({ code, signal }));
  });
  const exited = ended.then(async ({ code, signal }) => {
    await drainGroup(child.pid);
    return { code, signal, output };
  });
  return { child, exited, output: () => output, xauthority };
}

/** Ends a started application: SIGTERM to its group, SIGKILL when it hangs. */
async function stopApp(app) {
  signalGroup(app.child.pid, 'SIGTERM');
  const timer = setTimeout(() => signalGroup(app.child.pid, 'SIGKILL'), 15000);
  try {
    await app.exited;
  } finally {
    clearTimeout(timer);
  }
}

export async function waitForDebugger(port, exited) {
  let gone = false;
  exited.then(() => (gone = true));
  for (let i = 0; i < 600; i++) {
    if (gone) throw new Error('the application ended before its page came up');
    try {
      const res = await fetch(`http://127.0.0.1:${port}/json/list`);
      const list = await res.json();
      if (list.some((t) => t.type === 'page' && t.url.startsWith('quorvel-app://'))) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the page did not come up');
}

/** Runs `start`; when it fails, the half-started application is ended first. */
async function upOrStopped(app, start) {
  try {
    return await start();
  } catch (error) {
    await stopApp(app);
    throw error;
  }
}

/** Starts the application and waits until its page is up (no puppeteer). */
export async function launchBare(dirs, options = {}) {
  const port = await freePort();
  const app = spawnApp(dirs, { ...options, port });
  await upOrStopped(app, () => waitForDebugger(port, app.exited));
  return {
    ...app,
    port,
    stop: () => stopApp(app),
  };
}

/** Starts the application and connects to its main window's page. */
export async function launch(dirs, options = {}) {
  const port = await freePort();
  const app = spawnApp(dirs, { ...options, port });
  const { browser, page, violations } = await upOrStopped(app, async () => {
    await waitForDebugger(port, app.exited);
    // A page wait is one protocol call that lasts as long as the wait: the
    // protocol limit stays above the longest bounded wait of the specs (60 s),
    // so a wait that runs out reports its own condition, not a protocol timeout.
    const connected = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null, protocolTimeout: 70000 });
    const pages = await connected.pages();
    const main = pages.find((p) => p.url().startsWith('quorvel-app://'));
    await main.waitForFunction(() => document.readyState === 'complete');
    return { browser: connected, page: main, violations: await recordViolations(main) };
  });
  return {
    ...app,
    browser,
    page,
    port,
    violations,
    async stop() {
      if (browser.connected) browser.disconnect();
      await stopApp(app);
    },
  };
}

/**
 * The one launch and teardown of a spec: registers before/after hooks that
 * start the application in a fresh home and, afterwards, stop it, run the
 * spec's own teardown and only then remove the home. Returns a session whose
 * `dirs` and `app` (and `backend`) are set before the first test runs.
 *
 * Every content-security-policy violation of the main page is recorded
 * (`app.violations`); a test fails on one it did not allow with
 * `session.allowViolations(predicate)` (bare sessions record none).
 *
 * options.bare     connect no puppeteer (for specs that use plain CDP)
 * options.backend  start the backend stand-in on the build's backend port
 *                  first (`session.backend`; restartable with
 *                  `session.restartBackend()`)
 * options.prepare  async (session) => launch options {args, env}, run after
 *                  the home exists and before the start (servers, files)
 * options.teardown async (session) => void, run after the application ended
 */
export function useApp({ bare = false, backend = false, prepare, teardown } = {}) {
  const session = {};
  let allowed = [];
  let seen = 0;
  session.allowViolations = (predicate) => allowed.push(predicate);
  session.restartBackend = async () => {
    await session.backend?.close();
    session.backend = await startBuildBackend();
    return session.backend;
  };
  before(async () => {
    session.dirs = makeUserDirs();
    if (backend) session.backend = await startBuildBackend();
    const options = (await prepare?.(session)) ?? {};
    session.app = await (bare ? launchBare : launch)(session.dirs, options);
  });
  beforeEach(() => {
    allowed = [];
    seen = session.app?.violations?.length ?? 0;
  });
  afterEach(async () => {
    const { page, violations } = session.app ?? {};
    if (!page || !violations) return;
    await assertNoUnexpectedViolations(page, violations.slice(seen), allowed);
  });
  after(async () => {
    try {
      await session.app?.stop();
      await teardown?.(session);
    } finally {
      await session.backend?.close();
      session.dirs?.cleanup();
    }
  });
  return session;
}

/** Calls a command through the page's bridge; answers {ok, value} or {ok: false, error}. */
export async function invokeInPage(page, command, args = {}) {
  return page.evaluate(
    async (cmd, a) => {
      try {
        const value = await window.__SHELL_INTERNALS__.invoke(cmd, a);
        if (value instanceof ArrayBuffer) return { ok: true, bytes: value.byteLength };
        return { ok: true, value };
      } catch (error) {
        return { ok: false, error };
      }
    },
    command,
    args,
  );
}

/**
 * Evaluates an expression over a plain CDP connection to the page. Needed
 * where puppeteer's own session would hold the page (it pauses new targets,
 * so a refused window.open would never return).
 */
export async function rawEvaluate(port, expression, match = (t) => t.url.startsWith('quorvel-app://')) {
  const { default: WebSocket } = await import('ws');
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const target = list.find((t) => t.type === 'page' && match(t));
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((resolveOpen, reject) => {
    ws.once('open', resolveOpen);
    ws.once('error', reject);
  });
  try {
    const reply = await new Promise((resolveReply) => {
      ws.on('message', (m) => {
        const j = JSON.parse(m);
        if (j.id === 1) resolveReply(j);
      });
      ws.send(JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression, returnByValue: true, awaitPromise: true } }));
    });
    return reply.result?.result?.value;
  } finally {
    ws.close();
  }
}

/**
 * Waits for the main page over plain CDP and starts collecting the payloads of
 * "deep-link-received" into `window.__links`.
 */
export async function collectDeepLinks(port) {
  const { until } = await import('./wait.mjs');
  await until(() => rawEvaluate(port, "document.readyState === 'complete'"), 'the page');
  await rawEvaluate(
    port,
    "window.__links = []; window.__SHELL_INTERNALS__.listen('deep-link-received', (e) => window.__links.push(e.payload)); true",
  );
}
