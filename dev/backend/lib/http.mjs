// Small helpers shared by the stand-in's routes: JSON answers and reading a
// request body once, counting and hashing it for the request log, keeping it in
// memory up to a cap or streaming it to a file.
import { createHash } from 'node:crypto';
import { createWriteStream } from 'node:fs';

export const LOG_BODY_LIMIT = 1024 * 1024; // bodies up to this size are kept in the log
export const MEMORY_BODY_LIMIT = 16 * 1024 * 1024; // larger bodies are refused unless streamed

export function sendJson(res, status, value, headers = {}) {
  if (res.headersSent || res.destroyed) return;
  const text = JSON.stringify(value);
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', ...headers });
  res.end(text);
}

// Reads the whole body. With `toFile` the bytes go to that path and only the
// first LOG_BODY_LIMIT bytes are kept; otherwise all of them are (up to
// MEMORY_BODY_LIMIT, past which `tooLarge` is set and the rest is dropped).
export function readBody(req, { toFile } = {}) {
  return new Promise((resolve, reject) => {
    if (req.destroyed || req.readableAborted) {
      reject(new Error('request aborted'));
      return;
    }
    const hash = createHash('sha256');
    const kept = [];
    let keptBytes = 0;
    let size = 0;
    let tooLarge = false;
    const out = toFile ? createWriteStream(toFile) : null;
    let failed = false;
    const fail = (err) => {
      if (failed) return;
      failed = true;
      out?.destroy();
      reject(err);
    };
    out?.on('error', fail);
    req.on('data', (chunk) => {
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
