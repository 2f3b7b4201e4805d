// @ts-check
// Who is calling: the "apikey" must be the publishable key; "Authorization:
// Bearer X" then names the caller. X may be the key itself (anonymous), an
// access token of the auth service (HS256, checked and not expired), or an
// opaque test token seeded through the control route.

export const PUBLISHABLE_KEY = 'sb_publishable_quorvel_local_standin_key_0001';

/** @typedef {import('./db.mjs').Caller} Caller */
/** @typedef {{ caller: Caller } | { error: { code: string, message: string, hint?: string }, reason: 'key' | 'invalid' | 'expired' }} Authenticated */

export class Credentials {
  /** @param {import('./auth/service.mjs').AuthService} auth */
  constructor(auth) {
    this.auth = auth;
    /** @type {Map<string, { userId: string, expired: boolean }>} */
    this.seeded = new Map();
  }

  /** @param {string | undefined} apikey @param {string | undefined} authorization @returns {Authenticated} */
  check(apikey, authorization) {
    if (apikey === undefined) {
      return { reason: 'key', error: { code: 'PGRST301', message: 'No API key found in request', hint: 'No `apikey` request header or url param was found.' } };
    }
    if (apikey !== PUBLISHABLE_KEY) return { reason: 'key', error: { code: 'PGRST301', message: 'Invalid API key', hint: 'Double check your Supabase `anon` or `service_role` API key.' } };
    if (authorization === undefined) return { caller: { role: 'anon', userId: null, claims: { role: 'anon' } } };
    const m = /^Bearer (.+)$/i.exec(authorization);
    if (!m) return { reason: 'invalid', error: { code: 'PGRST301', message: 'Malformed Authorization header' } };
    return this.token(m[1]);
  }

  /** @param {string} token @returns {Authenticated} */
  token(token) {
    if (token === PUBLISHABLE_KEY) return { caller: { role: 'anon', userId: null, claims: { role: 'anon' } } };
    const seeded = this.seeded.get(token);
    if (seeded) {
      if (seeded.expired) return { reason: 'expired', error: { code: 'PGRST303', message: 'JWT expired' } };
      return { caller: { role: 'authenticated', userId: seeded.userId, claims: { sub: seeded.userId, role: 'authenticated', aal: 'aal1' } } };
    }
    const r = this.auth.verify(token);
    if ('error' in r) {
      return r.error === 'expired'
        ? { reason: 'expired', error: { code: 'PGRST303', message: 'JWT expired' } }
        : { reason: 'invalid', error: { code: 'PGRST301', message: 'Invalid JWT' } };
    }
    if (r.claims.role !== 'authenticated' || typeof r.claims.sub !== 'string') {
      return { reason: 'invalid', error: { code: 'PGRST301', message: 'Invalid JWT' } };
    }
    return { caller: { role: 'authenticated', userId: r.claims.sub, claims: r.claims } };
  }
}
