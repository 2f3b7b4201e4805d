// @ts-check
// Small helpers shared by the stand-in's routes: JSON answers and reading a
// request body once, counting and hashing it for the request log, keeping it in
// memory up to a cap or streaming it to a file.
import { createHash } from 'node:crypto';
import { createWriteStream } from 'node:fs';

export const LOG_BODY_LIMIT = 1024 * 1024; // bodies up to this size are kept in the log
export const MEMORY_BODY_LIMIT = 16 * 1024 * 1024; // larger bodies are refused unless streamed

/** @param {import('node:http').ServerResponse} res @param {number} status @param {unknown} value @param {Record<string, string>} [headers] */
export function sendJson(res, status, value, headers = {}) {
  if (res.headersSent || res.destroyed) return;
  const text = JSON.stringify(value);
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', ...headers });
  res.end(text);
}

// Reads the whole body. With `toFile` the bytes go to that path and only the
// first LOG_BODY_LIMIT bytes are kept; otherwise all of them are (up to
// MEMORY_BODY_LIMIT, past which `tooLarge` is set and the rest is dropped).
/**
 * @param {import('node:http').IncomingMessage} req @param {{ toFile?: string }} [options]
 * @returns {Promise<{ size: number, sha256: string, buffer: Buffer, tooLarge: boolean }>}
 */
export function readBody(req, { toFile } = {}) {
  return new Promise((resolve, reject) => {
    if (req.destroyed || req.readableAborted) {
      reject(new Error('request aborted'));
      return;
    }
    const hash = createHash('sha256');
    /** @type {Buffer[]} */
    const kept = [];
    let keptBytes = 0;
    let size = 0;
    let tooLarge = false;
    const out = toFile ? createWriteStream(toFile) : null;
    let failed = false;
    const fail = (/** @type {Error} */ err) => {
      if (failed) return;
      failed = true;
      out?.destroy();
      reject(err);
    };
    out?.on('error', fail);
    req.on('data', (/** @type {Buffer} */ chunk) => {
      size += chunk.length;
      hash.update(chunk);
      const cap = toFile ? LOG_BODY_LIMIT : MEMORY_BODY_LIMIT;
      if (keptBytes < cap) {
        const part = chunk.subarray(0, cap - keptBytes);
        kept.push(part);
        keptBytes += part.length;
      }
      if (!toFile && size > MEMORY_BODY_LIMIT) tooLarge = true;
      if (out && !out.write(chunk)) {
        req.pause();
        out.once('drain', () => req.resume());
      }
    });
    req.on('error', fail);
    req.on('aborted', () => fail(new Error('request aborted')));
    req.on('end', () => {
      const done = () =>
        resolve({ size, sha256: hash.digest('hex'), buffer: Buffer.concat(kept), tooLarge });
      if (out) out.end(done);
      else done();
    });
  });
}

/** The page's origin and any other caller may read every answer (the hosted project allows all origins). */
export const CORS_EXPOSE = 'Content-Range, Content-Length, Content-Type, Preference-Applied, X-Supabase-Api-Version, Range-Unit, Location, ETag, Accept-Ranges';

/** @param {import('node:http').IncomingMessage} req */
export function corsHeaders(req) {
  return {
    'access-control-allow-origin': String(req.headers.origin ?? '*'),
    'access-control-allow-credentials': 'true',
    'access-control-expose-headers': CORS_EXPOSE,
    vary: 'Origin',
  };
}

/** Answers a preflight: every method and the headers it asks for. @param {import('node:http').IncomingMessage} req @param {import('node:http').ServerResponse} res */
export function answerPreflight(req, res) {
  res.writeHead(204, {
    ...corsHeaders(req),
    'access-control-allow-methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
    'access-control-allow-headers': String(req.headers['access-control-request-headers'] ?? 'authorization, apikey, content-type, x-client-info'),
    'access-control-max-age': '86400',
  });
  res.end();
}

/** Sends {status, headers, body} (a service's answer). @param {import('node:http').ServerResponse} res @param {{ status: number, headers?: Record<string, string>, body?: string | Buffer }} a */
export function sendAnswer(res, a) {
  if (res.headersSent || res.destroyed) return;
  res.writeHead(a.status, a.headers ?? {});
  res.end(a.body ?? '');
}
