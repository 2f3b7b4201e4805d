// @ts-check
// HS256 JSON web tokens: the access tokens the auth service issues and every
// other service checks. The secret is made fresh for each run of the server.
import { createHmac, timingSafeEqual } from 'node:crypto';

/** @param {Buffer | string} data */
export const base64url = (data) => Buffer.from(data).toString('base64url');

/** @param {Record<string, unknown>} claims @param {Buffer} secret */
export function signJwt(claims, secret) {
  const head = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = base64url(JSON.stringify(claims));
  const sig = createHmac('sha256', secret).update(`${head}.${body}`).digest('base64url');
  return `${head}.${body}.${sig}`;
}

/**
 * The claims of a token signed with `secret`, or why it is refused.
 * @param {string} token @param {Buffer} secret @param {number} nowSeconds
 * @returns {{ claims: Record<string, any> } | { error: 'invalid' | 'expired' }}
 */
export function verifyJwt(token, secret, nowSeconds) {
  const parts = token.split('.');
  if (parts.length !== 3) return { error: 'invalid' };
  let head;
  let claims;
  try {
    head = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    return { error: 'invalid' };
  }
  if (head?.alg !== 'HS256' || claims === null || typeof claims !== 'object') return { error: 'invalid' };
  const want = createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest();
  const got = Buffer.from(parts[2], 'base64url');
  if (got.length !== want.length || !timingSafeEqual(got, want)) return { error: 'invalid' };
  if (typeof claims.exp !== 'number' || claims.exp <= nowSeconds) return { error: 'expired' };
  return { claims };
}
