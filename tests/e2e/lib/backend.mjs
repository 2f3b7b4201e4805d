// The backend stand-in (dev/backend) on a loopback port (a free one unless
// given), for pages that the application opens from "the provider" and for
// the page's own backend reads. Scripted answers go through its fault route,
// which serves any status, headers and body on a path.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { root } from './app.mjs';

export async function startBackend({ port = 0 } = {}) {
  const child = spawn(process.execPath, [join(root, 'dev/backend/server.mjs'), '--port', String(port)], {
    cwd: join(root, 'dev/backend'),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const url = await new Promise((resolveUrl, reject) => {
    child.stdout.on('data', (d) => {
      output += d;
      const m = /listening (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (m) resolveUrl(m[1]);
    });
    child.stderr.on('data', (d) => (output += d));
    child.once('exit', (code) => reject(new Error(`the backend stand-in ended (${code}): ${output}`)));
  });
  const control = async (method, path, body) => {
    const res = await fetch(`${url}/__control/${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${path}: ${res.status}`);
  };
  return {
    url,
    control,
    // Rows of system_settings (or other tables) through the seed route.
    seed: (rows) => control('POST', 'seed', { rows }),
    reset: () => control('POST', 'reset'),
    // Every GET of `path` answers with this status, headers and body.
    answer: (path, { status = 200, headers = {}, body = '' }) =>
      control('POST', 'fault', { method: 'GET', path, status, headers, body, count: 0 }),
    async close() {
      if (child.exitCode !== null) return;
      const gone = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await gone;
    },
  };
}
