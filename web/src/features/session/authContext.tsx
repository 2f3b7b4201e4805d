// The authentication context the guards and providers read. This is the small
// stand-in until desktop sign-in and the session vault replace it: in the shell
// nobody is signed in yet, so it answers at once with no user. Tests and the
// page hold provide their own values through AuthValueProvider.
import { createContext, useContext, useMemo, type ReactNode } from 'react';

export interface AuthUser {
  id: string;
  email?: string;
}

export interface AuthSession {
  accessToken: string;
  user: AuthUser;
}

export interface AuthState {
  session: AuthSession | null;
  user: AuthUser | null;
  /** True until the first answer about the session. */
  loading: boolean;
  /** Credentials are held but could not be confirmed just now; not signed out. */
  sessionUnverified: boolean;
  signOut: () => Promise<void>;
}

const AuthContext = createContext<AuthState | null>(null);

const signedOut: AuthState = {
  session: null,
  user: null,
  loading: false,
  sessionUnverified: false,
  signOut: async () => {},
};

export function AuthProvider({ children }: { children: ReactNode }) {
  const value = useMemo(() => signedOut, []);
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
