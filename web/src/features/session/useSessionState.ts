// The session state of the authentication context: restored from the vault
// first (while restoring, no event ends `loading`, so guards do not send the
// user to sign-in early), then the client's current session and every change
// it reports. A "signed out" event reports a possible session loss and drops
// every cached backend query, so the next account never sees the last one's rows.
import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { reportSessionLoss, supabase, type Session } from '../../backend';
import type { AuthSession, SessionState } from './authContext';
import { clearSignOutRequested, signOutWasRequested } from './signOutIntent';
import { hasStoredSession, nativeSessionRestore } from './vault';

export function toAuthSession(session: Session | null): AuthSession | null {
  if (!session) return null;
  const { user } = session;
  const fullName = user.user_metadata?.full_name;
  const providers = user.app_metadata?.providers;
  return {
    accessToken: session.access_token,
    user: {
      id: user.id,
      ...(user.email ? { email: user.email } : {}),
      ...(user.email_confirmed_at ? { emailConfirmedAt: user.email_confirmed_at } : {}),
      ...(typeof fullName === 'string' && fullName ? { fullName } : {}),
      ...(Array.isArray(providers) ? { providers: providers.filter((p): p is string => typeof p === 'string') } : {}),
      ...(user.created_at ? { createdAt: user.created_at } : {}),
    },
  };
}

async function establishLegacySession(): Promise<void> {
  const tokens = await nativeSessionRestore();
  if (!tokens) return;
  try {
    const { error } = await supabase.auth.setSession({
      access_token: tokens.accessToken,
      refresh_token: tokens.refreshToken,
    });
    if (error) throw error;
  } catch (error) {
    console.warn('[Auth] Failed to restore session from secure storage:', error);
  }
}

export interface SessionStateOptions {
  /** Called once per signed-in session with a user (the sign-in completion); a restored session is no sign-in. */
  onSignedIn?: (session: Session) => void;
}

export function useSessionState({ onSignedIn }: SessionStateOptions = {}): SessionState {
  const queryClient = useQueryClient();
  const [state, setState] = useState<SessionState>({
    session: null,
    user: null,
    loading: true,
    sessionUnverified: false,
    signOutRequested: false,
  });
  const signedInHandler = useRef(onSignedIn);
  signedInHandler.current = onSignedIn;

  useEffect(() => {
    let active = true;
    let restoring = true;
    // The completion runs once per signed-in session, not on every "signed in"
    // the client repeats (it sends one each time the window is shown again).
    let completedFor: string | null = null;
    const publish = async (raw: Session | null, endLoading: boolean) => {
      const session = toAuthSession(raw);
      const unverified = session === null && (await hasStoredSession());
      if (!active) return;
      setState((previous) => ({
        session,
        user: session?.user ?? null,
        loading: endLoading ? false : previous.loading,
        sessionUnverified: unverified,
        signOutRequested: session === null && signOutWasRequested(),
      }));
    };
    const { data } = supabase.auth.onAuthStateChange((event, session) => {
      if (event === 'SIGNED_IN' && session?.user) clearSignOutRequested();
      // What the store holds is the truth: a late refresh of a session signed
      // out here is announced by the client but never stored.
      setTimeout(() => {
        void supabase.auth.getSession().then(({ data: current }) => publish(current.session, !restoring));
      }, 0);
      if (event === 'SIGNED_OUT') {
        completedFor = null;
        reportSessionLoss();
        queryClient.removeQueries();
      }
      if (event === 'SIGNED_IN' && session?.user && completedFor !== session.user.id) {
        completedFor = session.user.id;
        // Other client calls must not run inside the client's own callback.
        setTimeout(() => signedInHandler.current?.(session), 0);
      }
    });
    void (async () => {
      try {
        await establishLegacySession();
      } finally {
        restoring = false;
      }
      const { data: current } = await supabase.auth.getSession();
      await publish(current.session, true);
    })();
    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, [queryClient]);

  return state;
}
