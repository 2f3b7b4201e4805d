// @ts-check
// Byte ranges of files on disk: the static file route "/__files/{name}" (files
// tests download) and the bytes of stored objects, with Range support and a
// scripted early close ("dropAfterBytes").
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import path from 'node:path';
import { sendJson } from '../http.mjs';
import { decodeObjectKey } from './keys.mjs';

/** @param {string} header @param {number} size @returns {{ start: number, end: number } | 'unsatisfiable' | null} */
function parseRange(header, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start;
  let end;
  if (m[1] === '') {
    const n = Number(m[2]);
    start = Math.max(0, size - n);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (start >= size || start > end) return 'unsatisfiable';
  return { start, end };
}

/**
 * GET/HEAD "/__files/{name}": one file of the files folder.
 * @param {{ req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse, filesDir: string, name: string, dropAfterBytes?: number, extraHeaders?: Record<string, string> }} a
 */
export async function handleStaticFile({ req, res, filesDir, name, dropAfterBytes, extraHeaders }) {
  const decoded = decodeObjectKey(name);
  if (decoded === null || decoded.includes('/')) return sendJson(res, 404, { message: 'not found' }, extraHeaders);
  return sendFileRange({ req, res, file: path.join(filesDir, decoded), dropAfterBytes, extraHeaders });
}

/**
 * Sends a file whole or the byte range asked for (206, 416).
 * @param {{ req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse, file: string, dropAfterBytes?: number,
 *           extraHeaders?: Record<string, string>, contentType?: string }} a
 */
export async function sendFileRange({ req, res, file, dropAfterBytes, extraHeaders = {}, contentType = 'application/octet-stream' }) {
  let st;
  try {
    st = await stat(file);
  } catch {
    return sendJson(res, 404, { message: 'not found' }, extraHeaders);
  }
  if (!st.isFile()) return sendJson(res, 404, { message: 'not found' }, extraHeaders);
  const size = st.size;
  let status = 200;
  let start = 0;
  let end = size - 1;
  /** @type {Record<string, string>} */
  const headers = { ...extraHeaders, 'accept-ranges': 'bytes', 'content-type': contentType };
  if (req.headers.range) {
    const r = parseRange(String(req.headers.range), size);
    if (r === 'unsatisfiable') {
      res.writeHead(416, { ...extraHeaders, 'content-range': `bytes */${size}` });
      return res.end();
    }
    if (r) {
      status = 206;
      ({ start, end } = r);
      headers['content-range'] = `bytes ${start}-${end}/${size}`;
    }
  }
  headers['content-length'] = String(Math.max(0, end - start + 1));
  res.writeHead(status, headers);
  if (req.method === 'HEAD' || end < start) return res.end();
  const last = dropAfterBytes != null ? Math.min(end, start + dropAfterBytes - 1) : end;
  if (last < start) {
    res.flushHeaders();
    req.socket.destroy();
    return;
  }
  const stream = createReadStream(file, { start, end: last });
  stream.on('error', () => req.socket.destroy());
  stream.on('end', () => {
    if (dropAfterBytes != null) req.socket.end(); // flushes what was sent, then closes early
  });
  stream.pipe(res, { end: dropAfterBytes == null });
}
