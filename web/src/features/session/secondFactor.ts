// The session's second-factor state (`useMfaAssurance`): the current and next
// assurance level read through the backend client, cached per user and per
// level of the access token, so an hourly refresh at the same level asks
// nothing again. While a changed level is read, the user's previous answer
// stays; a failed read counts as no second factor.
import { useQuery } from '@tanstack/react-query';
import { queryKeys, readAssurance, type Assurance, type AssuranceLevel } from '../../backend';
import { jwtClaims } from '../../lib/jwtClaims';
import { useAuth } from './authContext';

export interface MfaAssurance {
  currentLevel: AssuranceLevel | null;
  nextLevel: AssuranceLevel | null;
  /** A verified factor whose code this session has not given yet. */
  needsChallenge: boolean;
  hasVerifiedFactor: boolean;
  loading: boolean;
}

/** The access token's level as a cache key: "aal2" or "aal1", or the token itself when unreadable. */
export function tokenLevelKey(accessToken: string): string {
  const claims = jwtClaims(accessToken);
  if (!claims) return accessToken;
  return claims.aal === 'aal2' ? 'aal2' : 'aal1';
}

export function assuranceFlags(a: Assurance): Pick<MfaAssurance, 'needsChallenge' | 'hasVerifiedFactor'> {
  return {
    needsChallenge: a.currentLevel === 'aal1' && a.nextLevel === 'aal2',
    hasVerifiedFactor: a.nextLevel === 'aal2',
  };
}

const NONE: MfaAssurance = {
  currentLevel: null,
  nextLevel: null,
  needsChallenge: false,
  hasVerifiedFactor: false,
  loading: false,
};

export function useMfaAssurance(): MfaAssurance {
  const { user, session } = useAuth();
  const userId = user?.id ?? null;
  const query = useQuery({
    queryKey: queryKeys.account.assurance(userId ?? '', tokenLevelKey(session?.accessToken ?? '')),
    queryFn: () => readAssurance(),
    enabled: userId !== null,
    placeholderData: (previous, previousQuery) => (previousQuery?.queryKey[2] === userId ? previous : undefined),
  });
  if (userId === null) return NONE;
  if (!query.data) return { ...NONE, loading: query.isPending };
  return { ...query.data, ...assuranceFlags(query.data), loading: false };
}
