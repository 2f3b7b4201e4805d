// The signed-in guard's decision, in its order: loading, reconnecting, sign-in
// redirect, second factor, the page.
export type SignedInDecision = 'loading' | 'reconnecting' | 'sign-in' | 'challenge' | 'page';

export interface GuardInputs {
  authLoading: boolean;
  hasUser: boolean;
  mfaLoading: boolean;
  sessionUnverified: boolean;
  needsChallenge: boolean;
}

export function signedInDecision(i: GuardInputs): SignedInDecision {
  if (i.authLoading || (i.hasUser && i.mfaLoading)) return 'loading';
  if (!i.hasUser && i.sessionUnverified) return 'reconnecting';
  if (!i.hasUser) return 'sign-in';
  if (i.needsChallenge) return 'challenge';
  return 'page';
}

export type StartDecision = 'loading' | 'projects' | 'reconnecting' | 'sign-in';

/** Where "/" leads. */
export function startDecision(i: Pick<GuardInputs, 'authLoading' | 'hasUser' | 'sessionUnverified'>): StartDecision {
  if (i.authLoading) return 'loading';
  if (i.hasUser) return 'projects';
  if (i.sessionUnverified) return 'reconnecting';
  return 'sign-in';
}
