// The backend stand-in: a local server on 127.0.0.1 that answers the hosted
// backend's requests the product sends (REST tables, storage, edge functions),
// with the same credential checks, plus the test control routes under
// /__control/ (reset, scripted faults, request log, seeding) and a static file
// route /__files/ with byte ranges. See README.md.
//
//   node server.mjs --port N [--data-dir DIR]     (port 0 = any free port)
// prints "listening http://127.0.0.1:PORT" once it accepts connections.
import http from 'node:http';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Database, SeedError } from './lib/db.mjs';
import { readBody, sendJson, LOG_BODY_LIMIT } from './lib/http.mjs';
import { handleRest } from './lib/rest.mjs';
import { handleList, handleUpload, handleStaticFile, decodeObjectKey } from './lib/storage.mjs';
import { handleFunction } from './lib/functions.mjs';

export const PUBLISHABLE_KEY = 'sb_publishable_quorvel_local_standin_key_0001';

// mulberry32: a small deterministic generator of numbers in [0, 1).
function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

class StandIn {
  constructor(db, dataDir) {
    this.db = db;
    this.dataDir = dataDir;
    this.filesDir = path.join(dataDir, 'files');
    this.objectsDir = path.join(dataDir, 'objects');
    this.tokens = new Map(); // access token -> { userId, expired }
    this.faults = [];
    this.log = [];
    this.seq = 0;
    this.faultSeq = 0;
  }

  async reset() {
    await this.db.reset();
    this.tokens.clear();
    this.faults = [];
    this.log = [];
    await rm(this.filesDir, { recursive: true, force: true });
    await rm(this.objectsDir, { recursive: true, force: true });
    await mkdir(this.filesDir, { recursive: true });
    await mkdir(this.objectsDir, { recursive: true });
  }

  takeFault(method, pathname) {
    const i = this.faults.findIndex(
      (f) =>
        (f.method === '*' || f.method === method) &&
        (f.path.endsWith('*') ? pathname.startsWith(f.path.slice(0, -1)) : f.path === pathname) &&
        (f.random === null || f.random() < f.probability),
    );
    if (i < 0) return null;
    const f = this.faults[i];
    if (f.remaining > 0) {
      f.remaining -= 1;
      if (f.remaining === 0) this.faults.splice(i, 1);
    }
    return f;
  }

  // The caller's role from "apikey" and "Authorization", or an error answer.
  authenticate(req) {
    const apikey = req.headers.apikey;
    if (apikey === undefined) {
      return { error: { message: 'No API key found in request', hint: 'No `apikey` request header was found.' } };
    }
    if (apikey !== PUBLISHABLE_KEY) return { error: { message: 'Invalid API key', hint: 'Check the apikey header.' } };
    const authz = req.headers.authorization;
    if (authz === undefined) return { role: 'anon', userId: null };
    const m = /^Bearer (.+)$/.exec(String(authz));
    if (!m) return { error: { code: 'PGRST301', message: 'Malformed Authorization header' } };
    if (m[1] === PUBLISHABLE_KEY) return { role: 'anon', userId: null };
    const t = this.tokens.get(m[1]);
    if (!t) return { error: { code: 'PGRST301', message: 'Invalid JWT' } };
    if (t.expired) return { error: { code: 'PGRST303', message: 'JWT expired' } };
    return { role: 'authenticated', userId: t.userId };
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const pathname = url.pathname;
    if (pathname.startsWith('/__control/')) return this.control(req, res, url);

    const entry = {
      seq: ++this.seq,
      method: req.method,
      target: req.url,
      headers: pairs(req.rawHeaders),
      bodySize: null,
      bodySha256: null,
      bodyBase64: null,
    };
    this.log.push(entry);
    const logBody = (info) => {
      entry.bodySize = info.size;
      entry.bodySha256 = info.sha256;
      entry.bodyBase64 = info.size <= LOG_BODY_LIMIT ? info.buffer.toString('base64') : null;
    };

    const fault = this.takeFault(req.method, pathname);
    if (fault) entry.fault = fault.id;
    if (fault?.delayMs) await new Promise((r) => setTimeout(r, fault.delayMs));
    if (fault?.drop) {
      entry.dropped = true;
      req.socket.destroy();
      return;
    }
    const isUpload = req.method === 'POST' && /^\/storage\/v1\/object\/[^/]+\/.+/.test(pathname) &&
      !pathname.startsWith('/storage/v1/object/list/');
    if (fault?.status) {
      logBody(await readBody(req));
      const body = fault.body === undefined ? '' : typeof fault.body === 'string' ? fault.body : JSON.stringify(fault.body);
      if (fault.dropAfterBytes != null) {
        // The head promises the whole body; the connection closes after the first bytes.
        const bytes = Buffer.from(body);
        res.writeHead(fault.status, { ...(fault.headers ?? {}), 'content-length': String(bytes.length) });
        res.flushHeaders();
        res.write(bytes.subarray(0, Math.min(bytes.length, fault.dropAfterBytes)), () => req.socket.end());
        return;
      }
      res.writeHead(fault.status, fault.headers ?? {});
      res.end(body);
      return;
    }

    if (pathname.startsWith('/__files/')) {
      logBody(await readBody(req));
      return handleStaticFile({
        req, res, filesDir: this.filesDir, name: pathname.slice('/__files/'.length),
        dropAfterBytes: fault?.dropAfterBytes,
      });
    }

    const auth = this.authenticate(req);
    if (auth.error) {
      logBody(await readBody(req));
      return sendJson(res, 401, auth.error);
    }
    if (isUpload) {
      const rest = pathname.slice('/storage/v1/object/'.length);
      const slash = rest.indexOf('/');
      return handleUpload({
        db: this.db, auth, req, res, bucket: rest.slice(0, slash), rawKey: rest.slice(slash + 1),
        objectsDir: this.objectsDir, logBody,
      });
    }
    const info = await readBody(req);
    logBody(info);
    if (info.tooLarge) return sendJson(res, 413, { message: 'Payload too large' });
    const body = info.buffer;

    let m;
    if ((m = /^\/rest\/v1\/([^/]+)$/.exec(pathname))) {
      return handleRest({ db: this.db, auth, req, res, table: m[1], params: [...url.searchParams], body });
    }
    if (req.method === 'POST' && (m = /^\/storage\/v1\/object\/list\/([^/]+)$/.exec(pathname))) {
      return handleList({ db: this.db, auth, res, bucket: m[1], body });
    }
    if ((m = /^\/functions\/v1\/([^/]+)$/.exec(pathname))) {
      return handleFunction({ db: this.db, auth, req, res, name: m[1], body });
    }
    sendJson(res, 404, { message: 'no route' });
  }

  async control(req, res, url) {
    const route = `${req.method} ${url.pathname}`;
    const info = await readBody(req);
    const json = () => {
      try {
        return info.size ? JSON.parse(info.buffer.toString('utf8')) : {};
      } catch {
        throw new SeedError('body must be JSON');
      }
    };
    try {
      switch (route) {
        case 'POST /__control/reset':
          await this.reset();
          return sendJson(res, 200, { ok: true });
        case 'GET /__control/info':
          return sendJson(res, 200, {
            dataDir: this.dataDir, filesDir: this.filesDir, objectsDir: this.objectsDir, publishableKey: PUBLISHABLE_KEY,
          });
        case 'GET /__control/log':
          return sendJson(res, 200, this.log);
        case 'DELETE /__control/log':
          this.log = [];
          return sendJson(res, 200, { ok: true });
        case 'POST /__control/fault': {
          const f = json();
          if (typeof f.path !== 'string' || !f.path.startsWith('/')) throw new SeedError('fault needs a path');
          const fault = {
            id: ++this.faultSeq,
            method: f.method ?? '*',
            path: f.path,
            status: f.status,
            body: f.body,
            headers: f.headers,
            delayMs: f.delayMs,
            drop: f.drop === true,
            dropAfterBytes: f.dropAfterBytes,
            remaining: f.count === undefined ? 1 : f.count, // 0 = every matching request
            // Fires for a matching request with this probability, drawn from a
            // generator seeded by `seed` so a run can be repeated exactly.
            probability: f.probability,
            random: typeof f.probability === 'number' ? seededRandom(f.seed ?? 1) : null,
          };
          this.faults.push(fault);
          return sendJson(res, 200, { id: fault.id });
        }
        case 'DELETE /__control/faults':
          this.faults = [];
          return sendJson(res, 200, { ok: true });
        case 'POST /__control/seed': {
          const s = json();
          for (const u of s.users ?? []) await this.db.seed('users', [{ id: u.id, email: u.email ?? null }]);
          for (const t of s.tokens ?? []) {
            if (typeof t.token !== 'string' || typeof t.userId !== 'string') throw new SeedError('bad token');
            this.tokens.set(t.token, { userId: t.userId, expired: t.expired === true });
          }
          for (const [table, rows] of Object.entries(s.rows ?? {})) await this.db.seed(table, rows);
          return sendJson(res, 200, { ok: true });
        }
        default:
          break;
      }
      let m;
      if (req.method === 'GET' && (m = /^\/__control\/rows\/([a-z_]+)$/.exec(url.pathname))) {
        return sendJson(res, 200, await this.db.selectAll(m[1]));
      }
      if (req.method === 'PUT' && (m = /^\/__control\/files\/([^/]+)$/.exec(url.pathname))) {
        const name = decodeObjectKey(m[1]);
        if (name === null) throw new SeedError('bad file name');
        await writeFile(path.join(this.filesDir, name), info.buffer);
        return sendJson(res, 200, { size: info.size });
      }
      return sendJson(res, 404, { message: 'no control route' });
    } catch (err) {
      if (err instanceof SeedError) return sendJson(res, 400, { message: err.message });
      throw err;
    }
  }
}

function pairs(raw) {
  const out = [];
  for (let i = 0; i + 1 < raw.length; i += 2) out.push([raw[i], raw[i + 1]]);
  return out;
}

// Starts the stand-in; resolves to { url, port, close(), standIn } once listening.
export async function startServer({ port = 0, dataDir } = {}) {
  const ownDir = !dataDir;
  const dir = dataDir ?? (await mkdtemp(path.join(tmpdir(), 'quorvel-standin-')));
  const db = await Database.open();
  const standIn = new StandIn(db, dir);
  await standIn.reset();
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    standIn.handle(req, res).catch((err) => {
      if (!res.headersSent && !res.destroyed) sendJson(res, 500, { message: String(err?.message ?? err) });
      else res.destroy();
    });
  });
  server.requestTimeout = 0;
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actual = server.address().port;
  return {
    url: `http://127.0.0.1:${actual}`,
    port: actual,
    standIn,
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
      await db.close();
      if (ownDir) await rm(dir, { recursive: true, force: true });
    },
  };
}

function parseArgs(argv) {
  const out = { port: 54321 };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--port') out.port = Number(argv[++i]);
    else if (argv[i] === '--data-dir') out.dataDir = argv[++i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!Number.isInteger(out.port) || out.port < 0 || out.port > 65535) throw new Error('--port needs 0-65535');
  return out;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = parseArgs(process.argv.slice(2));
  const running = await startServer(args);
  process.stdout.write(`listening ${running.url}\n`);
  const stop = async () => {
    await running.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
