// @ts-check
// The stand-in's state (database, auth service, credentials, faults, request
// log, clock) and the request dispatch: CORS on everything, control routes,
// then the request log and scripted faults, then credentials and the service
// the route table names. Also starts the HTTP server with its realtime socket.
import http from 'node:http';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Database } from './db.mjs';
import { answerPreflight, corsHeaders, readBody, sendAnswer, sendJson, LOG_BODY_LIMIT } from './http.mjs';
import { AuthService } from './auth/service.mjs';
import { Credentials } from './credentials.mjs';
import { Faults } from './faults.mjs';
import { handleControl } from './control.mjs';
import { routeOf } from './routes.mjs';
import { handleRest } from './rest/route.mjs';
import { handleStorage, handleSignedDownload } from './storage/routes.mjs';
import { handleStaticFile } from './storage/static-files.mjs';
import { handleFunction } from './functions/index.mjs';
import { Realtime } from './realtime/server.mjs';

export class StandIn {
  /** @param {Database} db @param {string} dataDir */
  constructor(db, dataDir) {
    this.db = db;
    this.dataDir = dataDir;
    this.filesDir = path.join(dataDir, 'files');
    this.objectsDir = path.join(dataDir, 'objects');
    this.url = '';
    this.clockOffsetMs = 0;
    this.nowMs = () => Date.now() + this.clockOffsetMs;
    this.auth = new AuthService(db, this.nowMs);
    this.credentials = new Credentials(this.auth);
    this.faults = new Faults();
    // Added to every answer but the control routes', preflights included, as
    // the network to a hosted backend would add it (see the control route "latency").
    this.latencyMs = 0;
    /** @type {any[]} */
    this.log = [];
    this.seq = 0;
    this.realtime = new Realtime(this);
  }

  networkDelay() {
    return this.latencyMs > 0 ? new Promise((r) => setTimeout(r, this.latencyMs)) : undefined;
  }

  async reset() {
    await this.db.reset();
    this.auth.clear();
    this.credentials.seeded.clear();
    this.faults.clear();
    this.latencyMs = 0;
    this.log = [];
    this.clockOffsetMs = 0;
    await rm(this.filesDir, { recursive: true, force: true });
    await rm(this.objectsDir, { recursive: true, force: true });
    await mkdir(this.filesDir, { recursive: true });
    await mkdir(this.objectsDir, { recursive: true });
  }

  /** @param {import('node:http').IncomingMessage} req @param {import('node:http').ServerResponse} res */
  async handle(req, res) {
    const url = new URL(String(req.url), 'http://127.0.0.1');
    const { pathname } = url;
    for (const [k, v] of Object.entries(corsHeaders(req))) res.setHeader(k, v);
    const control = pathname.startsWith('/__control/');
    if (req.method === 'OPTIONS') {
      if (!control) await this.networkDelay();
      return answerPreflight(req, res);
    }
    const service = routeOf(String(req.method), pathname, url.searchParams);
    if (service === 'control') return handleControl(this, req, res, url, (await readBody(req)).buffer);

    const entry = {
      seq: ++this.seq, method: req.method, target: req.url, headers: pairs(req.rawHeaders),
      bodySize: /** @type {number | null} */ (null), bodySha256: /** @type {string | null} */ (null), bodyBase64: /** @type {string | null} */ (null),
      fault: /** @type {number | undefined} */ (undefined), dropped: /** @type {boolean | undefined} */ (undefined),
      // when the request arrived and when its answer was handed to the socket (or the connection closed), in ms
      // since 1970 with fractions, so a benchmark can tell the stand-in's own time from its callers'
      startedAt: performance.timeOrigin + performance.now(), endedAt: /** @type {number | null} */ (null),
    };
    this.log.push(entry);
    const ended = () => {
      entry.endedAt ??= performance.timeOrigin + performance.now();
    };
    res.once('finish', ended);
    res.once('close', ended);
    const logBody = (/** @type {{ size: number, sha256: string, buffer: Buffer }} */ info) => {
      entry.bodySize = info.size;
      entry.bodySha256 = info.sha256;
      entry.bodyBase64 = info.size <= LOG_BODY_LIMIT ? info.buffer.toString('base64') : null;
    };

    // Inside the logged span: the round trip a caller waits for includes it.
    await this.networkDelay();
    const fault = this.faults.take(String(req.method), pathname);
    if (fault) entry.fault = fault.id;
    if (fault?.delayMs) await new Promise((r) => setTimeout(r, fault.delayMs));
    if (fault?.drop) {
      entry.dropped = true;
      req.socket.destroy();
      return;
    }
    if (fault?.status) {
      logBody(await readBody(req));
      const body = fault.body === undefined ? '' : typeof fault.body === 'string' ? fault.body : JSON.stringify(fault.body);
      if (fault.dropAfterBytes != null) {
        // the head promises the whole body; the connection closes after the first bytes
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
    const dropAfterBytes = fault?.dropAfterBytes;
    // the request is carried out, then the connection closes before its answer (a reply lost on the way)
    const answer = fault?.dropAnswer
      ? () => {
        entry.dropped = true;
        req.socket.destroy();
      }
      : (/** @type {{ status: number, headers?: Record<string, string>, body?: string | Buffer }} */ a) => sendAnswer(res, a);

    if (service === 'files') {
      logBody(await readBody(req));
      return handleStaticFile({ req, res, filesDir: this.filesDir, name: pathname.slice('/__files/'.length), dropAfterBytes });
    }
    const base = { objectsDir: this.objectsDir, nowMs: this.nowMs };
    if (service === 'signed') {
      const caller = { role: /** @type {'anon'} */ ('anon'), userId: null, claims: {} };
      return handleSignedDownload({ ...base, db: this.db, caller, req, res, pathname, query: url.searchParams, secret: this.auth.secret, logBody, dropAfterBytes });
    }
    if (service === 'auth') {
      const info = await readBody(req);
      logBody(info);
      return answer(await this.auth.handle({
        method: String(req.method), path: pathname, query: url.searchParams, headers: req.headers, body: info.buffer, baseUrl: this.url,
      }));
    }
    // as at the hosted gateway, the key is checked before the path is looked up
    const who = this.credentials.check(/** @type {string | undefined} */ (req.headers.apikey), req.headers.authorization);
    if ('error' in who) {
      logBody(await readBody(req));
      return sendJson(res, 401, who.error);
    }
    if (service === 'none') {
      logBody(await readBody(req));
      return sendJson(res, 404, { message: 'no route' });
    }
    const caller = who.caller;
    if (service === 'storage') {
      return handleStorage({ ...base, db: this.db, caller, req, res, pathname, query: url.searchParams, secret: this.auth.secret, logBody, dropAfterBytes });
    }
    const info = await readBody(req);
    logBody(info);
    if (info.tooLarge) return sendJson(res, 413, { message: 'Payload too large' });
    if (service === 'rest') {
      return answer(await handleRest({
        db: this.db, caller, method: String(req.method), path: pathname, params: [...url.searchParams], headers: req.headers, body: info.buffer,
      }));
    }
    return answer(await handleFunction({
      ...base, db: this.db, caller, name: decodeURIComponent(pathname.slice('/functions/v1/'.length)), method: String(req.method),
      headers: req.headers, body: info.buffer,
    }));
  }
}

/** @param {string[]} raw */
function pairs(raw) {
  const out = [];
  for (let i = 0; i + 1 < raw.length; i += 2) out.push([raw[i], raw[i + 1]]);
  return out;
}

/**
 * Starts the stand-in; resolves once it listens.
 * @param {{ port?: number, dataDir?: string, seed?: (s: StandIn) => Promise<void> }} [options]
 */
export async function startServer({ port = 0, dataDir, seed } = {}) {
  const ownDir = !dataDir;
  const dir = dataDir ?? (await mkdtemp(path.join(tmpdir(), 'quorvel-backend-')));
  const db = await Database.open();
  const standIn = new StandIn(db, dir);
  await standIn.reset();
  const server = http.createServer((req, res) => {
    standIn.handle(req, res).catch((err) => {
      process.stderr.write(`stand-in: ${req.method} ${req.url}: ${err?.stack ?? err}\n`);
      if (!res.headersSent) sendJson(res, 500, { message: String(err?.message ?? err) });
      else res.destroy();
    });
  });
  /** @type {Set<import('node:net').Socket>} */
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  standIn.realtime.attach(server);
  await standIn.realtime.ready; // changes are heard before the first request
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());
  standIn.url = `http://127.0.0.1:${address.port}`;
  if (seed) await seed(standIn);
  return {
    url: standIn.url,
    port: address.port,
    standIn,
    async close() {
      standIn.realtime.close();
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(() => r(undefined)));
      await db.close();
      if (ownDir) await rm(dir, { recursive: true, force: true });
    },
  };
}
