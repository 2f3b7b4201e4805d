// @ts-check
// The test control routes under "/__control/" (no credentials; the server
// listens on 127.0.0.1 only): reset, seeding, scripted faults, the request
// log, a network latency, rows of any table, the auth mailbox, the clock and
// served files.
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { SeedError } from './db.mjs';
import { sendJson } from './http.mjs';
import { decodeObjectKey } from './storage/keys.mjs';
import { PUBLISHABLE_KEY } from './credentials.mjs';
import { hashPassword } from './auth/service.mjs';

/** @param {import('./app.mjs').StandIn} s @param {import('node:http').IncomingMessage} req @param {import('node:http').ServerResponse} res @param {URL} url @param {Buffer} body */
export async function handleControl(s, req, res, url, body) {
  const route = `${req.method} ${url.pathname.slice('/__control/'.length)}`;
  const json = () => {
    try {
      return body.length ? JSON.parse(body.toString('utf8')) : {};
    } catch {
      throw new SeedError('body must be JSON');
    }
  };
  try {
    switch (route) {
      case 'POST reset':
        await s.reset();
        return sendJson(res, 200, { ok: true });
      case 'GET info':
        return sendJson(res, 200, { dataDir: s.dataDir, filesDir: s.filesDir, objectsDir: s.objectsDir, publishableKey: PUBLISHABLE_KEY });
      case 'GET log':
        return sendJson(res, 200, s.log);
      case 'DELETE log':
        s.log = [];
        return sendJson(res, 200, { ok: true });
      case 'POST fault': {
        const f = json();
        if (typeof f.path !== 'string' || !f.path.startsWith('/')) throw new SeedError('fault needs a path');
        return sendJson(res, 200, { id: s.faults.add(f).id });
      }
      case 'POST latency': {
        const v = json();
        if (typeof v.ms !== 'number' || !(v.ms >= 0) || v.ms > 10_000) throw new SeedError('latency needs ms from 0 to 10000');
        s.latencyMs = v.ms;
        return sendJson(res, 200, { ok: true });
      }
      case 'DELETE faults':
        s.faults.clear();
        return sendJson(res, 200, { ok: true });
      case 'POST seed': {
        const v = json();
        for (const t of v.tokens ?? []) {
          if (typeof t.token !== 'string' || typeof t.userId !== 'string') throw new SeedError('bad token');
        }
        const users = (v.users ?? []).map((/** @type {any} */ u) => ({ email_confirmed_at: new Date(s.nowMs()).toISOString(), ...u }));
        await s.db.seed({ ...(v.rows ?? {}), ...(users.length ? { users: users.map(seedUserRow) } : {}) });
        for (const t of v.tokens ?? []) s.credentials.seeded.set(t.token, { userId: t.userId, expired: t.expired === true });
        return sendJson(res, 200, { ok: true });
      }
      case 'GET mail':
        return sendJson(res, 200, s.auth.mailbox);
      case 'POST clock': {
        const v = json();
        if (typeof v.advanceSeconds !== 'number') throw new SeedError('clock needs advanceSeconds');
        s.clockOffsetMs += v.advanceSeconds * 1000;
        return sendJson(res, 200, { now: new Date(s.nowMs()).toISOString() });
      }
      case 'POST session': {
        // a signed-in session for a seeded user, as a password sign-in would give
        const v = json();
        const row = await s.auth.userRow(String(v.userId ?? ''));
        if (!row) throw new SeedError('unknown user');
        const session = s.auth.sessions.create(row.id, 'password');
        return sendJson(res, 200, s.auth.sessions.issue(session, s.auth.userJson(row), `${s.url}/auth/v1`));
      }
      default:
        break;
    }
    let m;
    if (req.method === 'GET' && (m = /^\/__control\/rows\/([a-z_]+)$/.exec(url.pathname))) return sendJson(res, 200, await s.db.selectAll(m[1]));
    if (req.method === 'PUT' && (m = /^\/__control\/files\/([^/]+)$/.exec(url.pathname))) {
      const name = decodeObjectKey(m[1]);
      if (name === null) throw new SeedError('bad file name');
      await writeFile(path.join(s.filesDir, name), body);
      return sendJson(res, 200, { size: body.length });
    }
    return sendJson(res, 404, { message: 'no control route' });
  } catch (err) {
    if (err instanceof SeedError) return sendJson(res, 400, { message: err.message });
    throw err;
  }
}

/** A seeded user: "password" becomes its stored hash. @param {any} u */
function seedUserRow(u) {
  const { password, ...row } = u;
  if (password !== undefined) row.encrypted_password = hashPassword(String(password));
  return row;
}
