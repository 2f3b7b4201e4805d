// The signed-in user's roles as the guards and menus read them, from the
// backend's `user_roles`. No readable row, or a failed read, is the single
// role "user": the guards never hang, and the backend's own rules stay the
// real gate.
import { useQuery } from '@tanstack/react-query';
import { listUserRoles, queryKeys } from '../../backend';
import { useAuth } from './authContext';

export interface UserRoles {
  roles: string[];
  /** "admin": the strict administrator. */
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
  const { user, loading: authLoading } = useAuth();
  const userId = user?.id ?? null;
  const query = useQuery({
    queryKey: queryKeys.account.roles(userId ?? ''),
    queryFn: () => listUserRoles(userId ?? ''),
    enabled: userId !== null,
  });
  const read = userId !== null && query.isSuccess ? query.data : [];
  return { ...rolesFrom(read), loading: authLoading || (userId !== null && query.isPending) };
}
