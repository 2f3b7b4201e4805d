// One cached query of every system setting, shared by every caller and fresh
// for five minutes. Live updates (the admin console) come with the backend module.
import { useCallback, useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { fetchSystemSettings, type SystemSettingRow } from './source';
import { getSettingFrom } from './model';

export const SYSTEM_SETTINGS_KEY = ['system-settings'] as const;
const FIVE_MINUTES = 5 * 60 * 1000;

export function useSystemSettings(_options: { realtime?: boolean } = {}) {
  const query = useQuery({
    queryKey: SYSTEM_SETTINGS_KEY,
    queryFn: ({ signal }) => fetchSystemSettings(signal),
    staleTime: FIVE_MINUTES,
  });
  const settings = query.data;
  const settingsByCategory = useMemo(() => {
    const groups: Record<string, SystemSettingRow[]> = {};
    for (const row of settings ?? []) (groups[row.category ?? 'general'] ??= []).push(row);
    return groups;
  }, [settings]);
  const getSetting = useCallback(<T>(key: string, fallback: T) => getSettingFrom(settings, key, fallback), [settings]);
  const updateSetting = useCallback(async (_key: string, _value: unknown): Promise<void> => {
    throw new Error('Changing system settings is not available in the desktop app');
  }, []);
  return {
    settings: settings ?? [],
    settingsByCategory,
    isLoading: query.isPending,
    /** The query has answered once (rows or an error). */
    hasAnswered: query.isFetched || query.isError,
    error: query.error,
    getSetting,
    updateSetting,
  };
}
