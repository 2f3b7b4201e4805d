// The authentication context the guards, screens and providers read: the
// session as the backend client reports it (restored from the vault first in
// the desktop shell) and the sign-in and sign-out operations. Tests and the
// page hold provide their own values through AuthValueProvider.
import { createContext, useContext, useEffect, useMemo, type ReactNode } from 'react';
import { hasDesktopShell } from '../../bridge';
import { useAuthOperations, type AuthOperations } from './authOperations';
import { listenForOAuthCallbacks } from './oauth/deepLinkListener';
import { dropLegacySignInLink } from './oauth/legacyLinks';
import { completeSignIn } from './signInCompletion';
import { useSessionState } from './useSessionState';

export interface AuthUser {
  id: string;
  email?: string;
  /** When the address was confirmed; absent for an unconfirmed account. */
  emailConfirmedAt?: string;
  fullName?: string;
  /** The ways the account signs in ("email", "google", ...). */
  providers?: string[];
  createdAt?: string;
}

export interface AuthSession {
  accessToken: string;
  user: AuthUser;
}

export interface SessionState {
  session: AuthSession | null;
  user: AuthUser | null;
  /** True until the first answer about the session. */
  loading: boolean;
  /** Credentials are held but could not be confirmed just now; not signed out. */
  sessionUnverified: boolean;
  /** No user because the page itself ended the session (a sign-out asked for), not a lost one. */
  signOutRequested: boolean;
}

export interface AuthState extends SessionState, AuthOperations {
  isEmailVerified: boolean;
}

const AuthContext = createContext<AuthState | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const state = useSessionState({ onSignedIn: (session) => void completeSignIn(session) });
  const operations = useAuthOperations(state.user);
  useEffect(() => {
    dropLegacySignInLink();
    return hasDesktopShell() ? listenForOAuthCallbacks() : undefined;
  }, []);
  const value = useMemo<AuthState>(
    () => ({ ...state, ...operations, isEmailVerified: Boolean(state.user?.emailConfirmedAt) }),
    [state, operations],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

/** Provides a given authentication state (tests; a held page's last sign-in value). */
export function AuthValueProvider({ value, children }: { value: AuthState; children: ReactNode }) {
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}

const notInTest = async () => {};

/** A full authentication state from the fields a test cares about (operations do nothing). */
export function authStateFor(partial: Partial<AuthState> = {}): AuthState {
  const user = partial.user ?? partial.session?.user ?? null;
  return {
    session: null,
    loading: false,
    sessionUnverified: false,
    signOutRequested: false,
    isEmailVerified: Boolean(user?.emailConfirmedAt),
    signIn: notInTest,
    signUp: notInTest,
    signInWithGoogle: notInTest,
    signInWithApple: notInTest,
    resendVerificationEmail: notInTest,
    signOut: notInTest,
    signOutAllDevices: notInTest,
    signOutOtherSessions: notInTest,
    ...partial,
    user,
  };
}
