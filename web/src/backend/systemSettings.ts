// The `system_settings` table (read by everyone, signed in or not): every
// row, and the one-row read the connectivity probe makes.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { decodeSystemSetting, type SystemSettingRow } from './rows/account';
import { decodeList } from './rows/read';

type Db = Pick<SupabaseClient, 'from'>;

/** Every row, ordered by category, then key. */
export async function fetchSystemSettings(signal?: AbortSignal, db: Db = supabase): Promise<SystemSettingRow[]> {
  let query = db.from('system_settings').select('key, value');
  if (signal) query = query.abortSignal(signal);
  const { data, error } = await query;
  if (error) throw error;
  const rows = decodeList('system_settings', decodeSystemSetting)(data);
  return rows.sort((a, b) => (a.category ?? '').localeCompare(b.category ?? '') || a.key.localeCompare(b.key));
}

/** Reads one row's key; throws when the backend does not answer. */
export async function probeSystemSettings(signal: AbortSignal, db: Db = supabase): Promise<void> {
  const { error } = await db.from('system_settings').select('key').limit(1).abortSignal(signal);
  if (error) throw error;
}
