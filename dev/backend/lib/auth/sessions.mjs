// @ts-check
// The auth service's sessions, refresh tokens and one-time codes, kept in
// memory for one run. A refresh token is used once: refreshing rotates it, and
// presenting an already rotated token again (a stolen copy) ends the session.
import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { signJwt } from './jwt.mjs';

export const ACCESS_TOKEN_SECONDS = 3600;
const FLOW_SECONDS = 300;

/** @typedef {{ id: string, userId: string, aal: 'aal1' | 'aal2', amr: { method: string, timestamp: number }[], active: boolean }} Session */
/** @typedef {{ sessionId: string, used: boolean }} RefreshToken */
/**
 * A PKCE sign-in in progress: made at /authorize (or sign-up, recovery), it
 * holds the challenge until the code is exchanged.
 * @typedef {{ id: string, provider: string, challenge: string, method: string, redirectTo: string,
 *             userId: string | null, authCode: string | null, createdAt: number, kind: string }} FlowState
 */

export class Sessions {
  /** @param {() => number} nowMs */
  constructor(nowMs) {
    this.nowMs = nowMs;
    this.secret = randomBytes(32);
    /** @type {Map<string, Session>} */
    this.sessions = new Map();
    /** @type {Map<string, RefreshToken>} */
    this.refreshTokens = new Map();
    /** @type {Map<string, FlowState>} */
    this.flows = new Map();
  }

  clear() {
    this.sessions.clear();
    this.refreshTokens.clear();
    this.flows.clear();
  }

  /** @param {string} userId @param {string} method */
  create(userId, method) {
    /** @type {Session} */
    const s = { id: randomUUID(), userId, aal: 'aal1', amr: [{ method, timestamp: Math.floor(this.nowMs() / 1000) }], active: true };
    this.sessions.set(s.id, s);
    return s;
  }

  /** @param {Session} s */
  newRefreshToken(s) {
    const token = randomBytes(16).toString('base64url');
    this.refreshTokens.set(token, { sessionId: s.id, used: false });
    return token;
  }

  /**
   * The session's tokens, as the token endpoint answers them.
   * @param {Session} s @param {any} user @param {string} issuer
   */
  issue(s, user, issuer) {
    const now = Math.floor(this.nowMs() / 1000);
    const exp = now + ACCESS_TOKEN_SECONDS;
    const access = signJwt({
      aud: 'authenticated', iss: issuer, sub: s.userId, exp, iat: now, email: user.email ?? '', phone: '',
      app_metadata: user.app_metadata, user_metadata: user.user_metadata, role: 'authenticated',
      aal: s.aal, amr: s.amr, session_id: s.id, is_anonymous: false,
    }, this.secret);
    return {
      access_token: access, token_type: 'bearer', expires_in: ACCESS_TOKEN_SECONDS, expires_at: exp,
      refresh_token: this.newRefreshToken(s), user,
    };
  }

  /**
   * Rotates a refresh token: the old one is spent and a new one is made.
   * @param {string} token
   * @returns {{ session: Session } | { error: 'refresh_token_not_found' | 'refresh_token_already_used' | 'session_not_found' }}
   */
  rotate(token) {
    const rt = this.refreshTokens.get(token);
    if (!rt) return { error: 'refresh_token_not_found' };
    const s = this.sessions.get(rt.sessionId);
    if (!s || !s.active) return { error: 'session_not_found' };
    if (rt.used) {
      // a spent token presented again: someone else holds a copy, end the session
      this.end(s);
      return { error: 'refresh_token_already_used' };
    }
    rt.used = true;
    return { session: s };
  }

  /** @param {Session} s */
  end(s) {
    s.active = false;
    for (const [t, rt] of this.refreshTokens) if (rt.sessionId === s.id) this.refreshTokens.delete(t);
  }

  /** @param {string} userId @param {(s: Session) => boolean} which */
  endWhere(userId, which) {
    for (const s of this.sessions.values()) if (s.userId === userId && s.active && which(s)) this.end(s);
  }

  /** @param {Omit<FlowState, 'id' | 'createdAt' | 'authCode'>} f */
  startFlow(f) {
    /** @type {FlowState} */
    const flow = { ...f, id: randomUUID(), createdAt: this.nowMs(), authCode: null };
    this.flows.set(flow.id, flow);
    return flow;
  }

  /** Gives the flow its one-time code once the user is known. @param {FlowState} flow @param {string} userId */
  grantCode(flow, userId) {
    flow.userId = userId;
    flow.authCode = randomUUID();
    return flow.authCode;
  }

  /**
   * Redeems a code with its verifier (once; a wrong verifier spends nothing).
   * @param {string} code @param {string} verifier
   * @returns {{ flow: FlowState } | { error: 'flow_state_not_found' | 'flow_state_expired' | 'bad_code_verifier' }}
   */
  redeem(code, verifier) {
    const flow = [...this.flows.values()].find((f) => f.authCode !== null && f.authCode === code);
    if (!flow) return { error: 'flow_state_not_found' };
    if (this.nowMs() - flow.createdAt > FLOW_SECONDS * 1000) {
      this.flows.delete(flow.id);
      return { error: 'flow_state_expired' };
    }
    const computed = flow.method === 'plain' ? verifier : createHash('sha256').update(verifier).digest('base64url');
    if (!verifier || computed !== flow.challenge) return { error: 'bad_code_verifier' };
    this.flows.delete(flow.id);
    return { flow };
  }
}
