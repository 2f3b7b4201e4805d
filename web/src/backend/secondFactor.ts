// The session's second factor at the authentication service: its assurance
// levels, a code checked against the user's first verified time-based factor,
// and enrolling a new time-based factor (verified with its first code).
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';

type Auth = Pick<SupabaseClient, 'auth'>;

export type AssuranceLevel = 'aal1' | 'aal2';

export interface Assurance {
  currentLevel: AssuranceLevel;
  nextLevel: AssuranceLevel;
}

export const NO_AUTHENTICATOR_TEXT = 'No authenticator is set up for this account.';

const levelOf = (value: unknown): AssuranceLevel => (value === 'aal2' ? 'aal2' : 'aal1');

/** The session's current and next level; an error or an empty answer is "aal1" for both. */
export async function readAssurance(client: Auth = supabase): Promise<Assurance> {
  try {
    const { data, error } = await client.auth.mfa.getAuthenticatorAssuranceLevel();
    if (error || !data) return { currentLevel: 'aal1', nextLevel: 'aal1' };
    return { currentLevel: levelOf(data.currentLevel), nextLevel: levelOf(data.nextLevel) };
  } catch {
    return { currentLevel: 'aal1', nextLevel: 'aal1' };
  }
}

/** Raises the session to "aal2" with a code of the first verified time-based factor. */
export async function verifyWithAuthenticator(code: string, client: Auth = supabase): Promise<void> {
  const { data, error } = await client.auth.mfa.listFactors();
  if (error) throw error;
  const factor = data.totp.find((f) => f.status === 'verified');
  if (!factor) throw new Error(NO_AUTHENTICATOR_TEXT);
  const verified = await client.auth.mfa.challengeAndVerify({ factorId: factor.id, code });
  if (verified.error) throw verified.error;
}

export interface PendingAuthenticator {
  factorId: string;
  /** The base32 secret, for typing into an authenticator app. */
  secret: string;
  /** The otpauth: address an authenticator app takes as a whole. */
  uri: string;
}

/**
 * Starts a new time-based factor. Unverified factors left by an earlier,
 * abandoned enrolment are removed first, so they do not pile up.
 */
export async function enrolAuthenticator(client: Auth = supabase): Promise<PendingAuthenticator> {
  const listed = await client.auth.mfa.listFactors();
  if (listed.error) throw listed.error;
  for (const stale of listed.data.all.filter((f) => f.factor_type === 'totp' && f.status === 'unverified')) {
    await client.auth.mfa.unenroll({ factorId: stale.id });
  }
  const { data, error } = await client.auth.mfa.enroll({ factorType: 'totp', issuer: 'Quorvel' });
  if (error) throw error;
  return { factorId: data.id, secret: data.totp.secret, uri: data.totp.uri };
}

/** Verifies a new factor with its first code; the session is then at "aal2". */
export async function confirmAuthenticator(factorId: string, code: string, client: Auth = supabase): Promise<void> {
  const { error } = await client.auth.mfa.challengeAndVerify({ factorId, code });
  if (error) throw error;
}
