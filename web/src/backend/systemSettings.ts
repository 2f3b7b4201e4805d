// The `system_settings` table (read by everyone, signed in or not): every
// row, and the one-row read the connectivity probe makes. Both callers keep
// their own schedule (the maintenance guard's second attempt, the probe's
// interval), so the client's own retries are off: an unreachable backend
// answers at once instead of holding the start-up screen for seconds.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { decodeSystemSetting, type SystemSettingRow } from './rows/account';
import { decodeList } from './rows/read';

type Db = Pick<SupabaseClient, 'from'>;

/** Every row, ordered by category, then key. */
export async function fetchSystemSettings(signal?: AbortSignal, db: Db = supabase): Promise<SystemSettingRow[]> {
  let query = db.from('system_settings').select('key, value').retry(false);
  if (signal) query = query.abortSignal(signal);
  const { data, error } = await query;
  if (error) throw error;
  const rows = decodeList('system_settings', decodeSystemSetting)(data);
  return rows.sort((a, b) => (a.category ?? '').localeCompare(b.category ?? '') || a.key.localeCompare(b.key));
}

/** Reads one row's key; throws when the backend does not answer. */
export async function probeSystemSettings(signal: AbortSignal, db: Db = supabase): Promise<void> {
  const { error } = await db.from('system_settings').select('key').limit(1).retry(false).abortSignal(signal);
  if (error) throw error;
}
