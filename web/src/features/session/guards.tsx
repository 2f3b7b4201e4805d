// The route guards: the start redirect of "/", the signed-in guard and the
// staff guard. A guard's answer is the gate of the page hold, so a page that
// is recording stays mounted behind any of them.
import { useEffect, type ReactNode } from 'react';
import { Navigate, useLocation, useNavigate } from 'react-router';
import { FullScreenSpinner } from '../../components/FullScreenSpinner';
import { LoadingScreen } from '../../components/LoadingScreen';
import { consumeIntendedPath, rememberIntendedPath } from '../../lib/safePath';
import { RecordingPageHold } from '../recording';
import { AuthValueProvider, useAuth, type AuthState } from './authContext';
import { signedInDecision, startDecision } from './guardOrder';
import { ReconnectingScreen } from './ReconnectingScreen';
import { useUserRole } from './roles';
import { useMfaAssurance } from './secondFactor';
import { SecondFactorScreen } from './SecondFactorScreen';

/**
 * Sends a signed-out visitor to sign-in. The page is remembered for after the
 * sign-in only when the session was lost; after a sign-out that was asked for
 * any remembered page is dropped, so the next sign-in starts afresh.
 */
function SignInRedirect({ signOutRequested }: { signOutRequested: boolean }) {
  const { pathname, search } = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    if (signOutRequested) consumeIntendedPath();
    else rememberIntendedPath(pathname + search);
    void navigate('/auth', { replace: true });
  }, [navigate, pathname, search, signOutRequested]);
  return null;
}

function gateFor(decision: ReturnType<typeof signedInDecision>, auth: AuthState): ReactNode | null {
  switch (decision) {
    case 'loading':
      return <FullScreenSpinner />;
    case 'reconnecting':
      return <ReconnectingScreen />;
    case 'sign-in':
      return <SignInRedirect signOutRequested={auth.signOutRequested} />;
    case 'challenge':
      return <SecondFactorScreen />;
    case 'page':
      return null;
  }
}

function HeldPage({ gate, auth, children }: { gate: ReactNode | null; auth: AuthState; children: ReactNode }) {
  return (
    <RecordingPageHold gate={gate} signedOut={!auth.loading && !auth.user} signIn={auth}>
      {(held) => <AuthValueProvider value={held}>{children}</AuthValueProvider>}
    </RecordingPageHold>
  );
}

export function RequireSignedIn({ children }: { children: ReactNode }) {
  const auth = useAuth();
  const mfa = useMfaAssurance();
  const decision = signedInDecision({
    authLoading: auth.loading,
    hasUser: auth.user !== null,
    mfaLoading: mfa.loading,
    sessionUnverified: auth.sessionUnverified,
    needsChallenge: mfa.needsChallenge,
  });
  return (
    <HeldPage gate={gateFor(decision, auth)} auth={auth}>
      {children}
    </HeldPage>
  );
}

/** The admin console: signed in and a staff role; others see the access-denied notice. */
export function RequireStaff({ children }: { children: ReactNode }) {
  const roles = useUserRole();
  return (
    <RequireSignedIn>
      {roles.loading ? <FullScreenSpinner /> : roles.isStaff ? children : <Navigate to="/access-denied" replace />}
    </RequireSignedIn>
  );
}

/** "/": the loading screen, then projects, the reconnecting screen or sign-in (replacing history). */
export function StartRedirect() {
  const auth = useAuth();
  const decision = startDecision({
    authLoading: auth.loading,
    hasUser: auth.user !== null,
    sessionUnverified: auth.sessionUnverified,
  });
  if (decision === 'loading') return <LoadingScreen />;
  if (decision === 'reconnecting') return <ReconnectingScreen />;
  return <Navigate to={decision === 'projects' ? '/projects' : '/auth'} replace />;
}
