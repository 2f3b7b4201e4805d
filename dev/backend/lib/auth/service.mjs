// @ts-check
// The auth service under "/auth/v1": password sign-up and sign-in, e-mail
// confirmation and recovery (mails go to an in-memory mailbox the tests read),
// the provider sign-in through a stand-in provider page with the PKCE code
// exchange, token refresh, sign-out scopes, the user's own record and
// time-based second factors. Errors answer the body of the service's 2024-01-01
// API version ({code, message}) when the client asks for it.
import { randomBytes, randomUUID, scryptSync, timingSafeEqual } from 'node:crypto';
import { Sessions } from './sessions.mjs';
import { verifyJwt } from './jwt.mjs';
import { newTotpSecret, totpMatches } from './totp.mjs';
import { providerPage } from './provider.mjs';

/** @typedef {import('../db.mjs').Database} Database */
/** @typedef {{ status: number, headers?: Record<string, string>, body?: string }} Answer */
/** @typedef {{ id: string, userId: string, friendly_name: string | null, secret: string, status: 'unverified' | 'verified', created_at: string, updated_at: string }} Factor */
/**
 * @typedef {{ method: string, path: string, query: URLSearchParams, headers: import('node:http').IncomingHttpHeaders,
 *             body: Buffer, baseUrl: string }} AuthRequest
 */

export const PROVIDERS = ['google', 'apple'];
/** Where a sign-in may send its code: the desktop scheme's auth callback and the page's own origin. */
export const DEFAULT_REDIRECTS = ['quorvel://auth', 'quorvel-app://localhost'];
const SITE_URL = 'quorvel-app://localhost';
const MIN_PASSWORD = 6;

/** @param {string} password */
export function hashPassword(password) {
  const salt = randomBytes(16);
  return `scrypt$${salt.toString('base64')}$${scryptSync(password, salt, 32, { N: 1024 }).toString('base64')}`;
}
/** @param {string} password @param {string | null} stored */
function passwordMatches(password, stored) {
  const [kind, salt, hash] = String(stored ?? '').split('$');
  if (kind !== 'scrypt' || !salt || !hash) return false;
  const got = scryptSync(password, Buffer.from(salt, 'base64'), 32, { N: 1024 });
  const want = Buffer.from(hash, 'base64');
  return got.length === want.length && timingSafeEqual(got, want);
}

export class AuthService {
  /** @param {Database} db @param {() => number} nowMs */
  constructor(db, nowMs) {
    this.db = db;
    this.nowMs = nowMs;
    this.sessions = new Sessions(nowMs);
    /** @type {{ to: string, type: string, link: string, token: string, at: string }[]} */
    this.mailbox = [];
    /** @type {Map<string, Factor>} */
    this.factors = new Map();
    /** @type {Map<string, { factorId: string, expiresAt: number }>} */
    this.challenges = new Map();
    /** @type {Map<string, { userId: string, type: string, redirectTo: string, flowId: string | null }>} */
    this.verifyTokens = new Map();
    this.allowedRedirects = [...DEFAULT_REDIRECTS];
  }

  clear() {
    this.sessions.clear();
    this.mailbox = [];
    this.factors.clear();
    this.challenges.clear();
    this.verifyTokens.clear();
  }

  get secret() {
    return this.sessions.secret;
  }

  /** The claims of a current access token, or null. @param {string} token */
  claimsOf(token) {
    const r = verifyJwt(token, this.secret, Math.floor(this.nowMs() / 1000));
    return 'claims' in r ? r.claims : null;
  }

  /** @param {string} token */
  verify(token) {
    return verifyJwt(token, this.secret, Math.floor(this.nowMs() / 1000));
  }

  /** A redirect address the service may send a code to; anything else falls back to the site. @param {string | null} to */
  redirectAllowed(to) {
    if (!to) return false;
    return this.allowedRedirects.some((allowed) => to === allowed || to.startsWith(`${allowed}?`) || to.startsWith(`${allowed}/`));
  }

  /** @param {AuthRequest} req @param {number} status @param {string} code @param {string} message @param {Record<string, unknown>} [extra] @returns {Answer} */
  error(req, status, code, message, extra = {}) {
    const versioned = Boolean(req.headers['x-supabase-api-version']);
    const body = versioned ? { code, message, ...extra } : { code: status, error_code: code, msg: message, ...extra };
    return json(status, body, versioned ? { 'x-supabase-api-version': '2024-01-01' } : {});
  }

  /** @param {string} id */
  async userRow(id) {
    const r = await this.db.pg.query('select * from auth.users where id = $1', [id]);
    return /** @type {any} */ (r.rows[0] ?? null);
  }

  /** @param {string} email */
  async userByEmail(email) {
    const r = await this.db.pg.query('select * from auth.users where lower(email) = lower($1)', [email]);
    return /** @type {any} */ (r.rows[0] ?? null);
  }

  /** The user object the service answers. @param {any} row */
  userJson(row) {
    const iso = (/** @type {any} */ d) => (d ? new Date(d).toISOString() : null);
    const factors = [...this.factors.values()].filter((f) => f.userId === row.id).map((f) => ({
      id: f.id, friendly_name: f.friendly_name, factor_type: 'totp', status: f.status, created_at: f.created_at, updated_at: f.updated_at,
    }));
    return {
      id: row.id, aud: 'authenticated', role: 'authenticated', email: row.email ?? '', phone: row.phone ?? '',
      email_confirmed_at: iso(row.email_confirmed_at), confirmed_at: iso(row.email_confirmed_at),
      last_sign_in_at: iso(row.last_sign_in_at), app_metadata: row.raw_app_meta_data, user_metadata: row.raw_user_meta_data,
      identities: [], created_at: iso(row.created_at), updated_at: iso(row.updated_at), is_anonymous: false,
      ...(factors.length ? { factors } : {}),
    };
  }

  /** @param {any} row @param {string} method @param {AuthRequest} req */
  async signInAnswer(row, method, req) {
    await this.db.pg.query('update auth.users set last_sign_in_at = now() where id = $1', [row.id]);
    const fresh = await this.userRow(row.id);
    const s = this.sessions.create(row.id, method);
    return json(200, this.sessions.issue(s, this.userJson(fresh), `${req.baseUrl}/auth/v1`));
  }

  /** @param {AuthRequest} req */
  bearer(req) {
    const m = /^Bearer (.+)$/.exec(String(req.headers.authorization ?? ''));
    if (!m) return null;
    const claims = this.claimsOf(m[1]);
    if (!claims || typeof claims.session_id !== 'string') return null;
    return claims;
  }

  /** Mails a one-time link (confirmation, recovery). @param {any} row @param {string} type @param {string} redirectTo @param {string | null} flowId @param {AuthRequest} req */
  mail(row, type, redirectTo, flowId, req) {
    const token = randomBytes(16).toString('hex');
    this.verifyTokens.set(token, { userId: row.id, type, redirectTo, flowId });
    const link = `${req.baseUrl}/auth/v1/verify?token=${token}&type=${type}&redirect_to=${encodeURIComponent(redirectTo)}`;
    this.mailbox.push({ to: row.email, type, link, token, at: new Date(this.nowMs()).toISOString() });
  }

  /** @param {Record<string, any>} body @param {string} kind */
  pkceFlow(body, kind, redirectTo = '') {
    if (!body.code_challenge) return null;
    return this.sessions.startFlow({
      provider: 'email', challenge: String(body.code_challenge), method: String(body.code_challenge_method ?? 's256').toLowerCase(),
      redirectTo, userId: null, kind,
    });
  }

  /** @param {AuthRequest} req @returns {Promise<Answer>} */
  async handle(req) {
    const route = `${req.method} ${req.path.slice('/auth/v1'.length)}`;
    /** @type {Record<string, any>} */
    let body = {};
    if (req.body.length) {
      try {
        body = JSON.parse(req.body.toString('utf8'));
      } catch {
        return this.error(req, 400, 'bad_json', 'Could not parse request body as JSON');
      }
    }
    let m;
    switch (route) {
      case 'GET /settings':
        return json(200, { external: { email: true, google: true, apple: true }, disable_signup: false, mailer_autoconfirm: false });
      case 'GET /health':
        return json(200, { name: 'auth', description: 'stand-in auth service' });
      case 'POST /signup':
        return this.signUp(req, body);
      case 'POST /token':
        return this.token(req, body);
      case 'POST /logout':
        return this.logout(req);
      case 'GET /user':
      case 'PUT /user':
        return this.user(req, body);
      case 'POST /recover':
        return this.recover(req, body);
      case 'POST /resend':
        return this.resend(req, body);
      case 'GET /verify':
        return this.verifyLink(req);
      case 'POST /verify':
        return this.verifyTokenHash(req, body);
      case 'GET /authorize':
        return this.authorize(req);
      case 'GET /callback':
        return this.callback(req);
      case 'POST /factors':
        return this.enroll(req, body);
      default:
        break;
    }
    if ((m = /^GET \/provider\/([a-z]+)$/.exec(route))) return providerPage(m[1], req.query);
    if ((m = /^POST \/factors\/([^/]+)\/challenge$/.exec(route))) return this.challenge(req, m[1]);
    if ((m = /^POST \/factors\/([^/]+)\/verify$/.exec(route))) return this.verifyFactor(req, m[1], body);
    if ((m = /^DELETE \/factors\/([^/]+)$/.exec(route))) return this.unenroll(req, m[1]);
    return this.error(req, 404, 'not_found', 'Not found');
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body */
  async signUp(req, body) {
    const email = String(body.email ?? '').trim();
    const password = String(body.password ?? '');
    if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email) || email.length > 255) {
      return this.error(req, 400, 'validation_failed', 'Unable to validate email address: invalid format');
    }
    if (password.length < MIN_PASSWORD) {
      return this.error(req, 422, 'weak_password', `Password should be at least ${MIN_PASSWORD} characters.`, { weak_password: { reasons: ['length'] } });
    }
    if (await this.userByEmail(email)) return this.error(req, 422, 'user_already_exists', 'User already registered');
    const meta = body.data && typeof body.data === 'object' ? body.data : {};
    const r = await this.db.pg.query(
      'insert into auth.users (email, encrypted_password, raw_user_meta_data) values ($1, $2, $3) returning *',
      [email, hashPassword(password), JSON.stringify(meta)],
    );
    const row = /** @type {any} */ (r.rows[0]);
    const redirectTo = req.query.get('redirect_to') ?? SITE_URL;
    const flow = this.pkceFlow(body, 'signup', redirectTo);
    this.mail(row, 'signup', this.redirectAllowed(redirectTo) ? redirectTo : SITE_URL, flow?.id ?? null, req);
    // e-mail confirmation is on: the answer is the new user without a session
    return json(200, this.userJson(row));
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body @returns {Promise<Answer>} */
  async token(req, body) {
    const grant = req.query.get('grant_type');
    if (grant === 'password') {
      const row = body.email ? await this.userByEmail(String(body.email)) : null;
      if (!row || !passwordMatches(String(body.password ?? ''), row.encrypted_password)) {
        return this.error(req, 400, 'invalid_credentials', 'Invalid login credentials');
      }
      if (!row.email_confirmed_at) return this.error(req, 400, 'email_not_confirmed', 'Email not confirmed');
      if (row.banned_until && new Date(row.banned_until).getTime() > this.nowMs()) return this.error(req, 400, 'user_banned', 'User is banned');
      return this.signInAnswer(row, 'password', req);
    }
    if (grant === 'refresh_token') {
      const r = this.sessions.rotate(String(body.refresh_token ?? ''));
      if ('error' in r) {
        const text = { refresh_token_not_found: 'Invalid Refresh Token: Refresh Token Not Found',
          refresh_token_already_used: 'Invalid Refresh Token: Already Used', session_not_found: 'Session not found' }[r.error];
        return this.error(req, 400, r.error, text);
      }
      const row = await this.userRow(r.session.userId);
      if (!row) return this.error(req, 400, 'user_not_found', 'User not found');
      return json(200, this.sessions.issue(r.session, this.userJson(row), `${req.baseUrl}/auth/v1`));
    }
    if (grant === 'pkce') {
      const r = this.sessions.redeem(String(body.auth_code ?? ''), String(body.code_verifier ?? ''));
      if ('error' in r) {
        if (r.error === 'bad_code_verifier') return this.error(req, 403, r.error, 'code challenge does not match previously saved code verifier');
        if (r.error === 'flow_state_expired') return this.error(req, 403, r.error, 'invalid flow state, flow state has expired');
        return this.error(req, 404, r.error, 'invalid flow state, no valid flow state found');
      }
      const row = await this.userRow(String(r.flow.userId));
      if (!row) return this.error(req, 400, 'user_not_found', 'User not found');
      return this.signInAnswer(row, r.flow.provider === 'email' ? r.flow.kind : 'oauth', req);
    }
    return this.error(req, 400, 'unsupported_grant_type', 'unsupported_grant_type');
  }

  /** @param {AuthRequest} req */
  async logout(req) {
    const claims = this.bearer(req);
    if (!claims) return this.error(req, 401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    const scope = req.query.get('scope') ?? 'global';
    const own = String(claims.session_id);
    if (scope === 'local') this.sessions.endWhere(String(claims.sub), (s) => s.id === own);
    else if (scope === 'others') this.sessions.endWhere(String(claims.sub), (s) => s.id !== own);
    else if (scope === 'global') this.sessions.endWhere(String(claims.sub), () => true);
    else return this.error(req, 400, 'validation_failed', 'Unsupported logout scope');
    return { status: 204, headers: {}, body: '' };
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body */
  async user(req, body) {
    const claims = this.bearer(req);
    if (!claims) return this.error(req, 403, 'bad_jwt', 'invalid JWT: unable to parse or verify signature, token is expired or invalid');
    const session = this.sessions.sessions.get(String(claims.session_id));
    if (!session?.active) return this.error(req, 403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    let row = await this.userRow(String(claims.sub));
    if (!row) return this.error(req, 403, 'user_not_found', 'User from sub claim in JWT does not exist');
    if (req.method === 'PUT') {
      if (body.password !== undefined) {
        if (String(body.password).length < MIN_PASSWORD) {
          return this.error(req, 422, 'weak_password', `Password should be at least ${MIN_PASSWORD} characters.`, { weak_password: { reasons: ['length'] } });
        }
        if (passwordMatches(String(body.password), row.encrypted_password)) {
          return this.error(req, 422, 'same_password', 'New password should be different from the old password.');
        }
        await this.db.pg.query('update auth.users set encrypted_password = $2, updated_at = now() where id = $1', [row.id, hashPassword(String(body.password))]);
      }
      if (body.data && typeof body.data === 'object') {
        await this.db.pg.query('update auth.users set raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() where id = $1',
          [row.id, JSON.stringify(body.data)]);
      }
      if (body.email !== undefined && String(body.email) !== row.email) {
        if (await this.userByEmail(String(body.email))) return this.error(req, 422, 'email_exists', 'A user with this email address has already been registered');
        await this.db.pg.query('update auth.users set email = $2, updated_at = now() where id = $1', [row.id, String(body.email)]);
      }
      row = await this.userRow(row.id);
    }
    return json(200, this.userJson(row));
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body */
  async recover(req, body) {
    const row = body.email ? await this.userByEmail(String(body.email)) : null;
    const redirectTo = req.query.get('redirect_to') ?? SITE_URL;
    // the answer is the same whether or not the address has an account
    if (row) this.mail(row, 'recovery', this.redirectAllowed(redirectTo) ? redirectTo : SITE_URL, this.pkceFlow(body, 'recovery', redirectTo)?.id ?? null, req);
    return json(200, {});
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body */
  async resend(req, body) {
    if (body.type !== 'signup' && body.type !== 'email_change') return this.error(req, 400, 'validation_failed', 'Missing one of these types: signup, email_change');
    const row = body.email ? await this.userByEmail(String(body.email)) : null;
    if (row && !row.email_confirmed_at) this.mail(row, 'signup', SITE_URL, null, req);
    return json(200, {});
  }

  /** Follows a mailed link: confirms the address or starts recovery, then redirects. @param {AuthRequest} req */
  async verifyLink(req) {
    const t = this.verifyTokens.get(req.query.get('token') ?? '');
    if (!t || t.type !== req.query.get('type')) {
      return redirect(`${SITE_URL}#error=access_denied&error_code=otp_expired&error_description=${encodeURIComponent('Email link is invalid or has expired')}`);
    }
    this.verifyTokens.delete(req.query.get('token') ?? '');
    await this.db.pg.query('update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1', [t.userId]);
    const flow = t.flowId ? this.sessions.flows.get(t.flowId) : null;
    if (flow) return redirect(withQuery(t.redirectTo, { code: this.sessions.grantCode(flow, t.userId) }));
    return redirect(t.redirectTo);
  }

  /**
   * A page that finishes a mailed link itself ("/auth/confirm") sends the
   * link's token as `token_hash` with its type ("signup" or "email" for a
   * confirmation, "recovery"): the address is confirmed and the answer is a
   * session. A token works once.
   * @param {AuthRequest} req @param {Record<string, any>} body
   */
  async verifyTokenHash(req, body) {
    const hash = String(body.token_hash ?? '');
    const t = this.verifyTokens.get(hash);
    const wanted = body.type === 'email' ? 'signup' : body.type;
    if (!t || t.type !== wanted) return this.error(req, 403, 'otp_expired', 'Email link is invalid or has expired');
    this.verifyTokens.delete(hash);
    await this.db.pg.query('update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1', [t.userId]);
    const row = await this.userRow(t.userId);
    if (!row) return this.error(req, 403, 'otp_expired', 'Email link is invalid or has expired');
    return this.signInAnswer(row, t.type === 'recovery' ? 'recovery' : 'otp', req);
  }

  /** Starts a provider sign-in: the browser goes to the provider's page. @param {AuthRequest} req */
  authorize(req) {
    const provider = req.query.get('provider') ?? '';
    if (!PROVIDERS.includes(provider)) return this.error(req, 400, 'validation_failed', 'Unsupported provider: provider is not enabled');
    const challenge = req.query.get('code_challenge');
    if (!challenge) return this.error(req, 400, 'validation_failed', 'PKCE flow requires code_challenge');
    const wanted = req.query.get('redirect_to');
    const redirectTo = wanted && this.redirectAllowed(wanted) ? wanted : SITE_URL;
    const flow = this.sessions.startFlow({
      provider, challenge, method: (req.query.get('code_challenge_method') ?? 's256').toLowerCase(), redirectTo, userId: null, kind: 'oauth',
    });
    return redirect(`${req.baseUrl}/auth/v1/provider/${provider}?state=${flow.id}`);
  }

  /** The provider sends the user back: find or make the account, hand out the code. @param {AuthRequest} req */
  async callback(req) {
    const flow = this.sessions.flows.get(req.query.get('state') ?? '');
    if (!flow || flow.kind !== 'oauth') return this.error(req, 400, 'bad_oauth_state', 'OAuth state is invalid or has expired');
    if (req.query.get('error')) {
      this.sessions.flows.delete(flow.id);
      return redirect(withQuery(flow.redirectTo, { error: 'access_denied', error_description: req.query.get('error_description') ?? 'The user denied access' }));
    }
    const email = String(req.query.get('email') ?? '').trim();
    if (!/^[^@\s]+@[^@\s]+$/.test(email)) {
      return redirect(withQuery(flow.redirectTo, { error: 'server_error', error_description: 'Error getting user email from external provider' }));
    }
    let row = await this.userByEmail(email);
    if (!row) {
      const meta = { full_name: req.query.get('name') ?? email.split('@')[0], email, provider_id: randomUUID() };
      const r = await this.db.pg.query(
        `insert into auth.users (email, email_confirmed_at, raw_user_meta_data, raw_app_meta_data) values ($1, now(), $2, $3) returning *`,
        [email, JSON.stringify(meta), JSON.stringify({ provider: flow.provider, providers: [flow.provider] })],
      );
      row = /** @type {any} */ (r.rows[0]);
    }
    return redirect(withQuery(flow.redirectTo, { code: this.sessions.grantCode(flow, row.id) }));
  }

  /** @param {AuthRequest} req @param {Record<string, any>} body */
  enroll(req, body) {
    const claims = this.bearer(req);
    if (!claims) return this.error(req, 401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    if (body.factor_type !== 'totp') return this.error(req, 422, 'mfa_factor_type_not_supported', 'Only the totp factor type is enabled');
    const mine = [...this.factors.values()].filter((f) => f.userId === claims.sub);
    if (mine.length >= 10) return this.error(req, 422, 'too_many_enrolled_mfa_factors', 'Maximum number of verified factors reached');
    const now = new Date(this.nowMs()).toISOString();
    /** @type {Factor} */
    const f = { id: randomUUID(), userId: String(claims.sub), friendly_name: body.friendly_name ?? null, secret: newTotpSecret(), status: 'unverified', created_at: now, updated_at: now };
    this.factors.set(f.id, f);
    const uri = `otpauth://totp/${encodeURIComponent(body.issuer ?? 'Quorvel')}:${encodeURIComponent(String(claims.email ?? ''))}?secret=${f.secret}&issuer=${encodeURIComponent(body.issuer ?? 'Quorvel')}`;
    return json(200, { id: f.id, type: 'totp', friendly_name: f.friendly_name, totp: { qr_code: `data:image/svg+xml;utf-8,<svg xmlns="http://www.w3.org/2000/svg"/>`, secret: f.secret, uri } });
  }

  /** @param {AuthRequest} req @param {string} factorId */
  challenge(req, factorId) {
    const claims = this.bearer(req);
    const f = this.factors.get(factorId);
    if (!claims || !f || f.userId !== claims.sub) return this.error(req, 404, 'mfa_factor_not_found', 'Factor not found');
    const id = randomUUID();
    const expiresAt = Math.floor(this.nowMs() / 1000) + 300;
    this.challenges.set(id, { factorId, expiresAt });
    return json(200, { id, type: 'totp', expires_at: expiresAt });
  }

  /** @param {AuthRequest} req @param {string} factorId @param {Record<string, any>} body */
  async verifyFactor(req, factorId, body) {
    const claims = this.bearer(req);
    const f = this.factors.get(factorId);
    if (!claims || !f || f.userId !== claims.sub) return this.error(req, 404, 'mfa_factor_not_found', 'Factor not found');
    const ch = this.challenges.get(String(body.challenge_id ?? ''));
    if (!ch || ch.factorId !== factorId) return this.error(req, 404, 'mfa_challenge_not_found', 'Challenge not found');
    if (ch.expiresAt <= Math.floor(this.nowMs() / 1000)) {
      this.challenges.delete(String(body.challenge_id));
      return this.error(req, 422, 'mfa_challenge_expired', 'MFA challenge has expired, verify against another challenge or create a new challenge.');
    }
    if (!totpMatches(f.secret, String(body.code ?? ''), this.nowMs())) return this.error(req, 422, 'mfa_verification_failed', 'Invalid TOTP code entered');
    this.challenges.delete(String(body.challenge_id));
    f.status = 'verified';
    f.updated_at = new Date(this.nowMs()).toISOString();
    const session = this.sessions.sessions.get(String(claims.session_id));
    if (!session?.active) return this.error(req, 403, 'session_not_found', 'Session not found');
    session.aal = 'aal2';
    session.amr = [{ method: 'totp', timestamp: Math.floor(this.nowMs() / 1000) }, ...session.amr];
    const row = await this.userRow(String(claims.sub));
    return json(200, this.sessions.issue(session, this.userJson(row), `${req.baseUrl}/auth/v1`));
  }

  /** @param {AuthRequest} req @param {string} factorId */
  unenroll(req, factorId) {
    const claims = this.bearer(req);
    const f = this.factors.get(factorId);
    if (!claims || !f || f.userId !== claims.sub) return this.error(req, 404, 'mfa_factor_not_found', 'Factor not found');
    if (f.status === 'verified' && claims.aal !== 'aal2') return this.error(req, 403, 'insufficient_aal', 'AAL2 required to unenroll verified factor');
    this.factors.delete(factorId);
    return json(200, { id: factorId });
  }
}

/** @param {number} status @param {unknown} value @param {Record<string, string>} [headers] @returns {Answer} */
function json(status, value, headers = {}) {
  return { status, headers: { 'content-type': 'application/json; charset=utf-8', ...headers }, body: JSON.stringify(value) };
}

/** @param {string} location @returns {Answer} */
function redirect(location) {
  return { status: 302, headers: { location }, body: '' };
}

/** Appends query members to an address that may already have a query. @param {string} url @param {Record<string, string>} members */
export function withQuery(url, members) {
  const q = new URLSearchParams(members).toString();
  return `${url}${url.includes('?') ? '&' : '?'}${q}`;
}
