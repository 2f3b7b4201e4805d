// @ts-check
// Object keys: decoding one from a request path, where its bytes live, and
// reducing the shapes a stored audio address has had (a bare object path, one
// prefixed with the bucket's name, a full storage address) to the object path.
import path from 'node:path';

export const BUCKETS = ['meeting-files'];

/** "a/b%20c.ogg" → "a/b c.ogg"; null when a segment is empty, "." or "..", or cannot be decoded. @param {string} rawKey */
export function decodeObjectKey(rawKey) {
  const out = [];
  for (const s of rawKey.split('/')) {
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

/** @param {string} objectsDir @param {string} bucket @param {string} key */
export function objectFile(objectsDir, bucket, key) {
  return path.join(objectsDir, bucket, encodeURIComponent(key));
}

/**
 * The object path in "meeting-files" a stored audio address names, or null.
 * @param {string | null | undefined} stored
 */
export function audioObjectPath(stored) {
  if (!stored) return null;
  let p = String(stored).trim();
  const full = /\/storage\/v1\/object\/(?:(?:public|sign|authenticated)\/)?meeting-files\/([^?#]+)/.exec(p);
  if (full) p = full[1];
  else if (p.startsWith('meeting-files/')) p = p.slice('meeting-files/'.length);
  return decodeObjectKey(p);
}
