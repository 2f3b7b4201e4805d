// The signed-in user's roles and second-factor state as the guards read them.
// Stand-ins until the backend module lands: no user has rows in user_roles
// (the single role "user") and no session asks for a second factor.
import { useAuth } from './authContext';

export interface UserRoles {
  roles: string[];
  isAdmin: boolean;
  /** Every role other than "user" is a staff role. */
  isStaff: boolean;
  loading: boolean;
}

export const rolesFrom = (roles: readonly string[]): Omit<UserRoles, 'loading'> => {
  const list = roles.length === 0 ? ['user'] : [...roles];
  return { roles: list, isAdmin: list.includes('admin'), isStaff: list.some((r) => r !== 'user') };
};

export function useUserRole(): UserRoles {
  const { loading } = useAuth();
  return { ...rolesFrom([]), loading };
}

export interface MfaAssurance {
  currentLevel: 'aal1' | 'aal2' | null;
  nextLevel: 'aal1' | 'aal2' | null;
  needsChallenge: boolean;
  hasVerifiedFactor: boolean;
  loading: boolean;
}

export function useMfaAssurance(): MfaAssurance {
  const { user } = useAuth();
  return user
    ? { currentLevel: 'aal1', nextLevel: 'aal1', needsChallenge: false, hasVerifiedFactor: false, loading: false }
    : { currentLevel: null, nextLevel: null, needsChallenge: false, hasVerifiedFactor: false, loading: false };
}
