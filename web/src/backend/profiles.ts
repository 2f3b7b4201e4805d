// The signed-in user's `profiles` row and `user_roles`.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { decodeProfile, decodeUserRole, PROFILE_COLUMNS, type ProfileRow } from './rows/account';
import { decodeList } from './rows/read';

type Db = Pick<SupabaseClient, 'from'>;

export async function getProfile(userId: string, db: Db = supabase): Promise<ProfileRow | null> {
  const { data, error } = await db.from('profiles').select(PROFILE_COLUMNS).eq('id', userId).maybeSingle();
  if (error) throw error;
  return data === null ? null : decodeProfile(data);
}

export async function listUserRoles(userId: string, db: Db = supabase): Promise<string[]> {
  const { data, error } = await db.from('user_roles').select('user_id, role').eq('user_id', userId);
  if (error) throw error;
  return decodeList('user_roles', decodeUserRole)(data).map((r) => r.role);
}

export type ProfileChanges = Partial<
  Pick<ProfileRow, 'full_name' | 'audio_retention' | 'marketing_opt_in' | 'last_login_at' | 'guided_tour_completed'> & {
    source_fingerprint: string;
  }
>;

/** Updates the user's own row; answers the row read back, or null when the update was refused. */
export async function updateProfile(
  userId: string,
  changes: ProfileChanges,
  db: Db = supabase,
): Promise<ProfileRow | null> {
  const { data, error } = await db.from('profiles').update(changes).eq('id', userId).select(PROFILE_COLUMNS);
  if (error) throw error;
  const rows = decodeList('profiles', decodeProfile)(data);
  return rows[0] ?? null;
}
