// Rows of the account tables the desktop pages read: `profiles`,
// `user_roles` and `system_settings`.
import { asRow, flag, key, text, word } from './read';

export const AUDIO_RETENTIONS = ['delete_after_processing', '30_days'] as const;
export type AudioRetention = (typeof AUDIO_RETENTIONS)[number];

export interface ProfileRow {
  id: string;
  full_name: string | null;
  audio_retention: AudioRetention;
  guided_tour_completed: boolean;
  onboarding_completed: boolean;
  marketing_opt_in: boolean;
  is_suspended: boolean;
  last_login_at: string | null;
}

export const PROFILE_COLUMNS =
  'id, full_name, audio_retention, guided_tour_completed, onboarding_completed, marketing_opt_in, is_suspended, last_login_at';

export function decodeProfile(value: unknown): ProfileRow {
  const row = asRow('profiles', value);
  return {
    id: key('profiles', row, 'id'),
    full_name: text(row, 'full_name'),
    // The backend's default: recordings stay 30 days.
    audio_retention: word(row, 'audio_retention', AUDIO_RETENTIONS, '30_days'),
    guided_tour_completed: flag(row, 'guided_tour_completed'),
    onboarding_completed: flag(row, 'onboarding_completed'),
    marketing_opt_in: flag(row, 'marketing_opt_in'),
    is_suspended: flag(row, 'is_suspended'),
    last_login_at: text(row, 'last_login_at'),
  };
}

export interface UserRoleRow {
  user_id: string;
  role: string;
}

export function decodeUserRole(value: unknown): UserRoleRow {
  const row = asRow('user_roles', value);
  return { user_id: key('user_roles', row, 'user_id'), role: key('user_roles', row, 'role') };
}

export interface SystemSettingRow {
  key: string;
  /** The stored JSON value; the system-settings feature reads it. */
  value: unknown;
  category: string | null;
}

export function decodeSystemSetting(value: unknown): SystemSettingRow {
  const row = asRow('system_settings', value);
  return { key: key('system_settings', row, 'key'), value: row.value ?? null, category: text(row, 'category') };
}
