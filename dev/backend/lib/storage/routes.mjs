// @ts-check
// Object storage under "/storage/v1": list a folder, upload (raw body or
// multipart form; 409 on an existing key unless x-upsert), replace (PUT),
// remove in batches, download as the caller, and signed addresses whose GET
// needs no key and answers byte ranges. Object rows live in storage.objects
// under row-level policies (a user's objects sit under a first path segment
// equal to their id), so every access is checked as the caller; the bytes
// live in the objects folder, one file per object.
import { mkdir, rename, rm, writeFile } from 'node:fs/promises';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import { readBody, sendJson } from '../http.mjs';
import { parseMultipart } from '../multipart.mjs';
import { signJwt, verifyJwt } from '../auth/jwt.mjs';
import { BUCKETS, decodeObjectKey, objectFile } from './keys.mjs';
import { sendFileRange } from './static-files.mjs';

/** @typedef {import('../db.mjs').Database} Database */
/** @typedef {import('../db.mjs').Caller} Caller */
/**
 * @typedef {{ db: Database, caller: Caller, req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse,
 *             pathname: string, query: URLSearchParams, objectsDir: string, secret: Buffer, nowMs: () => number,
 *             logBody: (info: any) => void, dropAfterBytes?: number }} StorageContext
 */

/** @param {import('node:http').ServerResponse} res @param {number} status @param {string} error @param {string} message */
function storageError(res, status, error, message) {
  sendJson(res, status, { statusCode: String(status), error, message });
}

/** The route of an unauthenticated signed GET, if this is one. @param {string} method @param {string} pathname @param {URLSearchParams} query */
export function isSignedDownload(method, pathname, query) {
  return (method === 'GET' || method === 'HEAD') && pathname.startsWith('/storage/v1/object/sign/') && query.has('token');
}

/** @param {StorageContext} ctx */
export async function handleSignedDownload(ctx) {
  ctx.logBody(await readBody(ctx.req));
  const rest = ctx.pathname.slice('/storage/v1/object/sign/'.length);
  const r = verifyJwt(String(ctx.query.get('token')), ctx.secret, Math.floor(ctx.nowMs() / 1000));
  if ('error' in r) return storageError(ctx.res, 400, 'InvalidJWT', r.error === 'expired' ? '"exp" claim timestamp check failed' : 'invalid signature');
  const want = decodeObjectKey(rest);
  if (want === null || r.claims.url !== want) return storageError(ctx.res, 400, 'InvalidSignature', 'The url do not match the signature');
  const slash = want.indexOf('/');
  const bucket = want.slice(0, slash);
  const key = want.slice(slash + 1);
  const row = await ctx.db.asService((tx) => tx.query('select mimetype from storage.objects where bucket_id = $1 and name = $2', [bucket, key]));
  if (!row.rows.length) return storageError(ctx.res, 404, 'not_found', 'Object not found');
  return sendFileRange({ req: ctx.req, res: ctx.res, file: objectFile(ctx.objectsDir, bucket, key), dropAfterBytes: ctx.dropAfterBytes,
    contentType: String(/** @type {any} */ (row.rows[0]).mimetype ?? 'application/octet-stream') });
}

/** @param {StorageContext} ctx */
export async function handleStorage(ctx) {
  const { req, pathname } = ctx;
  const rest = pathname.slice('/storage/v1/'.length);
  let m;
  if (req.method === 'POST' && (m = /^object\/(?!list\/|sign\/|move$|copy$|upload\/)([^/]+)\/(.+)$/.exec(rest))) {
    return upload(ctx, m[1], m[2], String(req.headers['x-upsert'] ?? 'false') === 'true', false);
  }
  if (req.method === 'PUT' && (m = /^object\/([^/]+)\/(.+)$/.exec(rest))) return upload(ctx, m[1], m[2], true, true);
  const info = await readBody(req);
  ctx.logBody(info);
  if (info.tooLarge) return storageError(ctx.res, 413, 'Payload too large', 'The object exceeded the maximum allowed size');
  /** @type {any} */
  let body = {};
  if (info.size) {
    try {
      body = JSON.parse(info.buffer.toString('utf8'));
    } catch {
      return storageError(ctx.res, 400, 'Bad Request', 'body must be JSON');
    }
  }
  if (req.method === 'POST' && (m = /^object\/list\/([^/]+)$/.exec(rest))) return list(ctx, m[1], body);
  if (req.method === 'DELETE' && (m = /^object\/([^/]+)$/.exec(rest))) return remove(ctx, m[1], body);
  if (req.method === 'POST' && (m = /^object\/sign\/([^/]+)\/(.+)$/.exec(rest))) return sign(ctx, m[1], [m[2]], body, false);
  if (req.method === 'POST' && (m = /^object\/sign\/([^/]+)$/.exec(rest))) return sign(ctx, m[1], Array.isArray(body?.paths) ? body.paths : [], body, true);
  if ((req.method === 'GET' || req.method === 'HEAD') && (m = /^object\/(?:authenticated\/)?([^/]+)\/(.+)$/.exec(rest))) return download(ctx, m[1], m[2]);
  if (req.method === 'GET' && rest === 'bucket') return sendJson(ctx.res, 200, BUCKETS.map((b) => ({ id: b, name: b, public: false })));
  return storageError(ctx.res, 404, 'not_found', 'Route not found');
}

/** The caller's view of one object row (null when it is not theirs). @param {StorageContext} ctx @param {string} bucket @param {string} key */
async function visibleObject(ctx, bucket, key) {
  if (ctx.caller.role !== 'authenticated') return null;
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query('select name, size, mimetype from storage.objects where bucket_id = $1 and name = $2', [bucket, key]));
  return /** @type {any} */ (r.rows[0] ?? null);
}

/** @param {StorageContext} ctx @param {string} bucket @param {any} body */
async function list(ctx, bucket, body) {
  if (!BUCKETS.includes(bucket)) return storageError(ctx.res, 404, 'Bucket not found', 'Bucket not found');
  if (body === null || typeof body !== 'object' || Array.isArray(body)) return storageError(ctx.res, 400, 'Bad Request', 'body must be a JSON object');
  const prefix = String(body.prefix ?? '').replace(/\/+$/, '');
  const search = String(body.search ?? '').toLowerCase();
  const limit = Number.isInteger(body.limit) ? body.limit : 100;
  const offset = Number.isInteger(body.offset) ? body.offset : 0;
  const desc = body.sortBy?.order === 'desc';
  const rows = ctx.caller.role !== 'authenticated' ? [] : (await ctx.db.as(ctx.caller, (tx) =>
    tx.query('select name, size, mimetype, created_at, updated_at from storage.objects where bucket_id = $1 order by name', [bucket]))).rows;
  const start = prefix ? `${prefix}/` : '';
  const seen = new Set();
  const items = [];
  for (const row of /** @type {any[]} */ (rows)) {
    if (!row.name.startsWith(start)) continue;
    const rest = row.name.slice(start.length);
    const child = rest.split('/')[0];
    if (!child.toLowerCase().startsWith(search) || seen.has(child)) continue;
    seen.add(child);
    const isFolder = rest.includes('/');
    const when = isFolder ? null : new Date(row.created_at).toISOString();
    items.push({
      name: child, id: isFolder ? null : randomUUID(), updated_at: isFolder ? null : new Date(row.updated_at).toISOString(),
      created_at: when, last_accessed_at: when,
      metadata: isFolder ? null : { size: Number(row.size), mimetype: row.mimetype },
    });
  }
  if (desc) items.reverse();
  sendJson(ctx.res, 200, items.slice(offset, offset + limit));
}

/**
 * The body is streamed to a temporary file first (a multipart form is then
 * unpacked), the row is written as the caller, and only when that succeeds
 * does the file take the object's name.
 * @param {StorageContext} ctx @param {string} bucket @param {string} rawKey @param {boolean} upsert @param {boolean} mustExist
 */
async function upload(ctx, bucket, rawKey, upsert, mustExist) {
  const { req, res, objectsDir } = ctx;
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
  ctx.logBody(info);
  try {
    if (!BUCKETS.includes(bucket)) return storageError(res, 404, 'Bucket not found', 'Bucket not found');
    if (key === null) return storageError(res, 400, 'InvalidKey', `Invalid key: ${rawKey}`);
    if (ctx.caller.role !== 'authenticated') return storageError(res, 403, 'Unauthorized', 'new row violates row-level security policy');
    let size = info.size;
    let sha256 = info.sha256;
    let mimetype = String(req.headers['content-type'] ?? 'application/octet-stream');
    if (/^multipart\/form-data/i.test(mimetype)) {
      const { readFile } = await import('node:fs/promises');
      const parts = parseMultipart(mimetype, await readFile(tmp)) ?? [];
      const file = parts.find((p) => p.filename !== null) ?? parts.find((p) => p.name === '');
      if (!file) return storageError(res, 400, 'Bad Request', 'The form has no file');
      await writeFile(tmp, file.data);
      size = file.data.length;
      sha256 = (await import('node:crypto')).createHash('sha256').update(file.data).digest('hex');
      mimetype = file.contentType ?? 'application/octet-stream';
    }
    const target = objectFile(objectsDir, bucket, key);
    const uid = ctx.caller.userId;
    const done = await ctx.db.as(ctx.caller, async (tx) => {
      if (mustExist) {
        const r = await tx.query('update storage.objects set size = $3, mimetype = $4, sha256 = $5, updated_at = now() where bucket_id = $1 and name = $2',
          [bucket, key, size, mimetype, sha256]);
        if (!r.affectedRows) return false;
      } else {
        const conflict = upsert ? ' on conflict (bucket_id, name) do update set size = excluded.size, mimetype = excluded.mimetype, sha256 = excluded.sha256, updated_at = now()' : '';
        await tx.query(`insert into storage.objects (bucket_id, name, owner, size, mimetype, sha256) values ($1, $2, $3, $4, $5, $6)${conflict}`,
          [bucket, key, uid, size, mimetype, sha256]);
      }
      await rename(tmp, target);
      return true;
    });
    if (!done) return storageError(res, 404, 'not_found', 'Object not found');
    sendJson(res, 200, { Key: `${bucket}/${key}`, Id: randomUUID() });
  } catch (err) {
    const e = /** @type {any} */ (err);
    if (e?.code === '23505') return storageError(res, 409, 'Duplicate', 'The resource already exists');
    if (e?.code === '42501') return storageError(res, 403, 'Unauthorized', 'new row violates row-level security policy');
    throw err;
  } finally {
    await rm(tmp, { force: true });
  }
}

/** Removes the caller's objects among `prefixes` (others are skipped, as the service does). @param {StorageContext} ctx @param {string} bucket @param {any} body */
async function remove(ctx, bucket, body) {
  if (!BUCKETS.includes(bucket)) return storageError(ctx.res, 404, 'Bucket not found', 'Bucket not found');
  const prefixes = Array.isArray(body?.prefixes) ? body.prefixes.map(String) : null;
  if (!prefixes || prefixes.length === 0) return storageError(ctx.res, 400, 'Bad Request', 'body/prefixes must NOT have fewer than 1 items');
  if (prefixes.length > 1000) return storageError(ctx.res, 400, 'Bad Request', 'body/prefixes must NOT have more than 1000 items');
  if (ctx.caller.role !== 'authenticated') return sendJson(ctx.res, 200, []);
  const gone = await ctx.db.as(ctx.caller, (tx) => tx.query(
    'delete from storage.objects where bucket_id = $1 and name = any($2::text[]) returning name, size, mimetype, created_at', [bucket, prefixes]));
  for (const row of /** @type {any[]} */ (gone.rows)) await rm(objectFile(ctx.objectsDir, bucket, row.name), { force: true });
  sendJson(ctx.res, 200, gone.rows.map((/** @type {any} */ r) => ({
    name: r.name, bucket_id: bucket, id: randomUUID(), created_at: new Date(r.created_at).toISOString(),
    metadata: { size: Number(r.size), mimetype: r.mimetype },
  })));
}

/** @param {StorageContext} ctx @param {string} bucket @param {string[]} rawKeys @param {any} body @param {boolean} many */
async function sign(ctx, bucket, rawKeys, body, many) {
  if (!BUCKETS.includes(bucket)) return storageError(ctx.res, 404, 'Bucket not found', 'Bucket not found');
  const expiresIn = Number(body?.expiresIn);
  if (!Number.isInteger(expiresIn) || expiresIn < 1) return storageError(ctx.res, 400, 'Bad Request', 'expiresIn must be a positive whole number of seconds');
  const now = Math.floor(ctx.nowMs() / 1000);
  const out = [];
  for (const raw of rawKeys) {
    const key = decodeObjectKey(many ? String(raw) : raw);
    const row = key === null ? null : await visibleObject(ctx, bucket, key);
    if (!row || key === null) {
      if (!many) return storageError(ctx.res, 400, 'not_found', 'Object not found');
      out.push({ error: 'Either the object does not exist or you do not have access to it', path: String(raw), signedURL: null });
      continue;
    }
    const token = signJwt({ url: `${bucket}/${key}`, iat: now, exp: now + expiresIn }, ctx.secret);
    const signedURL = `/object/sign/${bucket}/${key.split('/').map(encodeURIComponent).join('/')}?token=${token}`;
    out.push({ error: null, path: key, signedURL });
  }
  if (!many) return sendJson(ctx.res, 200, { signedURL: out[0].signedURL });
  sendJson(ctx.res, 200, out);
}

/** @param {StorageContext} ctx @param {string} bucket @param {string} rawKey */
async function download(ctx, bucket, rawKey) {
  if (!BUCKETS.includes(bucket)) return storageError(ctx.res, 404, 'Bucket not found', 'Bucket not found');
  const key = decodeObjectKey(rawKey);
  const row = key === null ? null : await visibleObject(ctx, bucket, key);
  if (!row || key === null) return storageError(ctx.res, 400, 'not_found', 'Object not found');
  return sendFileRange({ req: ctx.req, res: ctx.res, file: objectFile(ctx.objectsDir, bucket, key), dropAfterBytes: ctx.dropAfterBytes,
    contentType: String(row.mimetype ?? 'application/octet-stream') });
}
