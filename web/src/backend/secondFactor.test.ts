// @vitest-environment node
// The second factor and the roles against the real stand-in: a user without
// an authenticator is refused with its own text; an enrolment verified with
// its first code raises the session to "aal2", and the next sign-in has to
// answer a challenge, which the right code passes and a wrong one does not;
// an abandoned enrolment is replaced by the next. Roles come from user_roles.
import { randomUUID } from 'node:crypto';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { startBackendStandIn, type StandIn } from '../test/backendStandIn';
import { createBackendClient } from './client';
import { listUserRoles } from './profiles';
import {
  confirmAuthenticator,
  enrolAuthenticator,
  NO_AUTHENTICATOR_TEXT,
  readAssurance,
  verifyWithAuthenticator,
} from './secondFactor';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';
const PASSWORD = 'Second-factor-1!';

let standIn: StandIn;
/** The stand-in's own code generator: the code an authenticator app shows at a time. */
let totp: (secret: string, atMs: number) => string;
const codeFor = (secret: string) => totp(secret, Date.now());

beforeAll(async () => {
  standIn = await startBackendStandIn();
  const totpModule = resolve(import.meta.dirname, '../../../dev/backend/lib/auth/totp.mjs');
  ({ totpCode: totp } = (await import(totpModule)) as { totpCode: typeof totp });
}, 60_000);

afterAll(async () => {
  await standIn?.close();
});

async function newUser(roles: string[] = []): Promise<{ id: string; email: string }> {
  const id = randomUUID();
  const email = `mfa-${id.slice(0, 8)}@example.com`;
  await standIn.control('POST', 'seed', {
    users: [{ id, email, password: PASSWORD }],
    rows: { user_roles: roles.map((role) => ({ user_id: id, role })) },
  });
  return { id, email };
}

async function signedIn(email: string): Promise<SupabaseClient> {
  const db = createBackendClient({ url: standIn.url, publishableKey: KEY, autoRefreshToken: false });
  const { error } = await db.auth.signInWithPassword({ email, password: PASSWORD });
  expect(error).toBeNull();
  return db;
}

/** Six digits the stand-in refuses now (it accepts the current step and one on either side). */
function wrongCode(secret: string): string {
  const accepted = new Set([-30_000, 0, 30_000].map((d) => totp(secret, Date.now() + d)));
  return ['000000', '111111', '222222', '333333'].find((c) => !accepted.has(c)) ?? '444444';
}

describe('the second factor at the stand-in', () => {
  it('enrols an authenticator, then every sign-in answers its challenge', async () => {
    const user = await newUser(['admin']);
    const first = await signedIn(user.email);
    expect(await readAssurance(first)).toEqual({ currentLevel: 'aal1', nextLevel: 'aal1' });
    await expect(verifyWithAuthenticator('123456', first)).rejects.toThrow(NO_AUTHENTICATOR_TEXT);

    // An enrolment given up is removed by the next one; only the verified one remains.
    await enrolAuthenticator(first);
    const pending = await enrolAuthenticator(first);
    expect(pending.uri).toMatch(/^otpauth:\/\/totp\/Quorvel:/);
    await expect(confirmAuthenticator(pending.factorId, wrongCode(pending.secret), first)).rejects.toMatchObject({
      code: 'mfa_verification_failed',
    });
    await confirmAuthenticator(pending.factorId, codeFor(pending.secret), first);
    expect(await readAssurance(first)).toEqual({ currentLevel: 'aal2', nextLevel: 'aal2' });
    const factors = await first.auth.mfa.listFactors();
    expect(factors.data?.all.map((f) => [f.id, f.status])).toEqual([[pending.factorId, 'verified']]);

    const next = await signedIn(user.email);
    expect(await readAssurance(next)).toEqual({ currentLevel: 'aal1', nextLevel: 'aal2' });
    await expect(verifyWithAuthenticator(wrongCode(pending.secret), next)).rejects.toMatchObject({
      code: 'mfa_verification_failed',
    });
    expect((await readAssurance(next)).currentLevel).toBe('aal1');
    await verifyWithAuthenticator(codeFor(pending.secret), next);
    expect(await readAssurance(next)).toEqual({ currentLevel: 'aal2', nextLevel: 'aal2' });
  });

  it('answers "aal1" for both levels when signed out', async () => {
    const db = createBackendClient({ url: standIn.url, publishableKey: KEY, autoRefreshToken: false });
    expect(await readAssurance(db)).toEqual({ currentLevel: 'aal1', nextLevel: 'aal1' });
  });

  it.each([
    { name: 'a new account', roles: [], want: ['user'] },
    { name: 'an administrator', roles: ['admin'], want: ['admin', 'user'] },
  ])('reads the roles of $name from user_roles', async ({ roles, want }) => {
    const user = await newUser(roles);
    const db = await signedIn(user.email);
    expect((await listUserRoles(user.id, db)).sort()).toEqual(want);
  });
});
