// The operations of the authentication context: password sign-in and
// sign-up, provider sign-in, the confirmation e-mail, and the three sign-outs.
import { useMemo } from 'react';
import { toast } from 'sonner';
import { authDiagnostics, getProfile, removeStoredSession, supabase } from '../../backend';
import type { AuthUser } from './authContext';
import { marketingRegion } from './marketingRegion';
import { startOAuthSignIn, type OAuthProvider, type OAuthSignInOptions } from './oauth/startOAuth';
import { noteSignOutRequested } from './signOutIntent';
import { clearDurableSession } from './vault';

export const SUSPENDED_TEXT = 'Your account has been suspended. Please contact support for assistance.';
export const OTHER_DEVICES_TEXT = 'Signed out on this computer. Other devices may still be signed in.';

export interface SignUpDetails {
  email: string;
  password: string;
  fullName: string;
  sourceFingerprint?: string | null;
  marketingOptIn?: boolean;
}

export interface AuthOperations {
  signIn: (email: string, password: string) => Promise<void>;
  signUp: (details: SignUpDetails) => Promise<void>;
  signInWithGoogle: (options?: OAuthSignInOptions) => Promise<void>;
  signInWithApple: (options?: OAuthSignInOptions) => Promise<void>;
  resendVerificationEmail: () => Promise<void>;
  signOut: () => Promise<void>;
  signOutAllDevices: () => Promise<void>;
  signOutOtherSessions: () => Promise<void>;
}

/** True when the user's profile says the account is suspended (it is then signed out). */
export async function signOutIfSuspended(userId: string): Promise<boolean> {
  const profile = await getProfile(userId);
  if (!profile?.is_suspended) return false;
  noteSignOutRequested();
  await supabase.auth.signOut();
  return true;
}

async function signIn(email: string, password: string): Promise<void> {
  const { data, error } = await supabase.auth.signInWithPassword({ email, password });
  if (error) throw error;
  if (data.user && (await signOutIfSuspended(data.user.id))) throw new Error(SUSPENDED_TEXT);
}

async function signUp(details: SignUpDetails): Promise<void> {
  const { error } = await supabase.auth.signUp({
    email: details.email,
    password: details.password,
    options: {
      emailRedirectTo: `${window.location.origin}/projects`,
      data: {
        full_name: details.fullName,
        source_fingerprint: details.sourceFingerprint ?? null,
        marketing_opt_in: details.marketingOptIn ?? false,
        marketing_region: marketingRegion(),
      },
    },
  });
  if (error) throw error;
}

async function resendVerificationEmail(user: AuthUser | null): Promise<void> {
  if (!user?.email) throw new Error('No email address found');
  const { error } = await supabase.auth.resend({ type: 'signup', email: user.email });
  if (error) throw error;
}

/**
 * This computer's sign-out: the vault is cleared first (behind any write in
 * flight), then the backend ends this device's session. When the backend
 * cannot be reached the session is removed here anyway and the user is told
 * that other devices may still be signed in.
 */
async function signOut(): Promise<void> {
  noteSignOutRequested();
  await clearDurableSession();
  authDiagnostics.markUserInitiatedSignOut();
  const { error } = await supabase.auth.signOut({ scope: 'local' });
  if (!error) return;
  console.warn('[Auth] The backend did not confirm the sign-out; signing out on this computer:', error);
  await removeStoredSession();
  authDiagnostics.markUserInitiatedSignOut();
  await supabase.auth.signOut({ scope: 'local' });
  toast(OTHER_DEVICES_TEXT);
}

async function signOutAllDevices(): Promise<void> {
  noteSignOutRequested();
  authDiagnostics.markUserInitiatedSignOut();
  const { error } = await supabase.auth.signOut({ scope: 'global' });
  if (error) throw error;
}

async function signOutOtherSessions(): Promise<void> {
  const { error } = await supabase.auth.signOut({ scope: 'others' });
  if (error) throw error;
}

const withProvider = (provider: OAuthProvider) => (options?: OAuthSignInOptions) => startOAuthSignIn(provider, options);

export function useAuthOperations(user: AuthUser | null): AuthOperations {
  return useMemo(
    () => ({
      signIn,
      signUp,
      signInWithGoogle: withProvider('google'),
      signInWithApple: withProvider('apple'),
      resendVerificationEmail: () => resendVerificationEmail(user),
      signOut,
      signOutAllDevices,
      signOutOtherSessions,
    }),
    [user],
  );
}
