// Object storage under "/storage/v1": the listing of one folder of a bucket and
// the upload of one object (409 when it exists and "x-upsert" is not "true").
// Object rows live in public.storage_objects under row-level security (a user
// sees and writes only keys whose first segment is their id); the bytes live in
// the objects folder, one file per object. Also the static file route
// "/__files/{name}" with byte ranges, for tests that download generated files.
import { createReadStream } from 'node:fs';
import { mkdir, rename, rm, stat } from 'node:fs/promises';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import { readBody, sendJson } from './http.mjs';

export const BUCKETS = ['meeting-files'];

function storageError(res, status, error, message) {
  sendJson(res, status, { statusCode: String(status), error, message });
}

// "a/b%20c.ogg" -> "a/b c.ogg"; null when a segment is empty, "." or "..", or
// the text cannot be decoded.
export function decodeObjectKey(rawKey) {
  const segments = rawKey.split('/');
  const out = [];
  for (const s of segments) {
    let d;
    try {
      d = decodeURIComponent(s);
    } catch {
      return null;
    }
    if (d === '' || d === '.' || d === '..' || d.includes('/') || d.includes('\0')) return null;
    out.push(d);
  }
  return out.join('/');
}

export function objectFile(objectsDir, bucket, key) {
  return path.join(objectsDir, bucket, encodeURIComponent(key));
}

export async function handleList({ db, auth, res, bucket, body }) {
  if (!BUCKETS.includes(bucket)) return storageError(res, 404, 'Bucket not found', 'Bucket not found');
  let req;
  try {
    req = JSON.parse(body.toString('utf8'));
  } catch {
    return storageError(res, 400, 'Bad Request', 'body must be a JSON object');
  }
  if (req === null || typeof req !== 'object' || Array.isArray(req)) {
    return storageError(res, 400, 'Bad Request', 'body must be a JSON object');
  }
  const prefix = String(req.prefix ?? '').replace(/\/+$/, '');
  const search = String(req.search ?? '').toLowerCase();
  const limit = Number.isInteger(req.limit) ? req.limit : 100;
  const offset = Number.isInteger(req.offset) ? req.offset : 0;
  const rows = await db.as(auth.role, auth.userId, (tx) =>
    tx.query(`select name, size, mimetype, created_at from public.storage_objects where bucket_id = $1 order by name`, [
      bucket,
    ]),
  );
  const start = prefix ? `${prefix}/` : '';
  const seen = new Set();
  const items = [];
  for (const row of rows.rows) {
    if (!row.name.startsWith(start)) continue;
    const rest = row.name.slice(start.length);
    const child = rest.split('/')[0];
    if (!child.toLowerCase().startsWith(search) || seen.has(child)) continue;
    seen.add(child);
    const isFolder = rest.includes('/');
    const when = isFolder ? null : new Date(row.created_at).toISOString();
    items.push({
      name: child,
      id: isFolder ? null : randomUUID(),
      updated_at: when,
      created_at: when,
      last_accessed_at: when,
      metadata: isFolder ? null : { size: Number(row.size), mimetype: row.mimetype },
    });
  }
  sendJson(res, 200, items.slice(offset, offset + limit));
}

// The body is streamed to a temporary file first, then the row is inserted as
// the caller; only when that succeeds does the file take the object's name.
export async function handleUpload({ db, auth, req, res, bucket, rawKey, objectsDir, logBody }) {
  const key = decodeObjectKey(rawKey);
  const tmp = path.join(objectsDir, `.upload-${randomUUID()}`);
  await mkdir(path.join(objectsDir, bucket), { recursive: true });
  let info;
  try {
    info = await readBody(req, { toFile: tmp });
  } catch (err) {
    await rm(tmp, { force: true });
    throw err;
  }
  logBody(info);
  try {
    if (!BUCKETS.includes(bucket)) return storageError(res, 404, 'Bucket not found', 'Bucket not found');
    if (key === null) return storageError(res, 400, 'InvalidKey', `Invalid key: ${rawKey}`);
    if (auth.role !== 'authenticated') {
      return storageError(res, 403, 'Unauthorized', 'new row violates row-level security policy');
    }
    const upsert = String(req.headers['x-upsert'] ?? 'false') === 'true';
    const mimetype = String(req.headers['content-type'] ?? 'application/octet-stream');
    const target = objectFile(objectsDir, bucket, key);
    await db.as(auth.role, auth.userId, async (tx) => {
      const conflict = upsert ? ' on conflict (bucket_id, name) do update set size = excluded.size, mimetype = excluded.mimetype, sha256 = excluded.sha256' : '';
      await tx.query(
        `insert into public.storage_objects (bucket_id, name, owner, size, mimetype, sha256) values ($1, $2, $3, $4, $5, $6)${conflict}`,
        [bucket, key, auth.userId, info.size, mimetype, info.sha256],
      );
      await rename(tmp, target);
    });
    sendJson(res, 200, { Key: `${bucket}/${key}`, Id: randomUUID() });
  } catch (err) {
    if (err?.code === '23505') return storageError(res, 409, 'Duplicate', 'The resource already exists');
    if (err?.code === '42501') return storageError(res, 403, 'Unauthorized', 'new row violates row-level security policy');
    throw err;
  } finally {
    await rm(tmp, { force: true });
  }
}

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

// GET/HEAD "/__files/{name}": one file of the files folder, with Range support.
// `dropAfterBytes` (a scripted fault) closes the connection after that many body bytes.
export async function handleStaticFile({ req, res, filesDir, name, dropAfterBytes }) {
  const decoded = decodeObjectKey(name);
  if (decoded === null || decoded.includes('/')) return sendJson(res, 404, { message: 'not found' });
  const file = path.join(filesDir, decoded);
  let st;
  try {
    st = await stat(file);
  } catch {
    return sendJson(res, 404, { message: 'not found' });
  }
  if (!st.isFile()) return sendJson(res, 404, { message: 'not found' });
  const size = st.size;
  let status = 200;
  let start = 0;
  let end = size - 1;
  const headers = { 'accept-ranges': 'bytes', 'content-type': 'application/octet-stream' };
  if (req.headers.range) {
    const r = parseRange(String(req.headers.range), size);
    if (r === 'unsatisfiable') {
      res.writeHead(416, { 'content-range': `bytes */${size}` });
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
