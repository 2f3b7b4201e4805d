// Starts the backend stand-in (dev/backend) on a free loopback port for a
// suite, with the demo user seeded, and stops it again. The address, the
// demo user's credentials and the control routes come back.
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createBackendClient } from '../backend';

const backendDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../../dev/backend');

export interface StandIn {
  url: string;
  email: string;
  password: string;
  control: (method: string, path: string, body?: unknown) => Promise<unknown>;
  close: () => Promise<void>;
}

export async function startBackendStandIn(): Promise<StandIn> {
  const child = spawn(process.execPath, ['server.mjs', '--port', '0', '--seed', 'demo'], {
    cwd: backendDir,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const started = await new Promise<{ url: string; email: string; password: string }>((resolveStart, reject) => {
    const check = () => {
      const listening = /listening (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      const demo = /demo user: (\S+) password: (\S+)/.exec(output);
      if (listening?.[1] && demo?.[1] && demo[2])
        resolveStart({ url: listening[1], email: demo[1], password: demo[2] });
    };
    child.stdout.on('data', (d: Buffer) => {
      output += d.toString();
      check();
    });
    child.stderr.on('data', (d: Buffer) => (output += d.toString()));
    child.once('exit', (code) => reject(new Error(`the backend stand-in ended (${code}): ${output}`)));
  });
  const control = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(`${started.url}/__control/${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    if (!response.ok) throw new Error(`control ${path}: ${response.status}`);
    const text = await response.text();
    return text ? (JSON.parse(text) as unknown) : null;
  };
  return {
    ...started,
    control,
    async close() {
      if (child.exitCode !== null) return;
      const gone = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await gone;
    },
  };
}

/** The stand-in's publishable key (the page's build setting for it). */
export const STAND_IN_KEY = 'sb_publishable_quorvel_local_standin_key_0001';

/** A client of the stand-in, signed in as its demo user. */
export async function signedInDemoClient(standIn: StandIn): Promise<ReturnType<typeof createBackendClient>> {
  const db = createBackendClient({ url: standIn.url, publishableKey: STAND_IN_KEY, autoRefreshToken: false });
  const { error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  if (error) throw error;
  return db;
}
