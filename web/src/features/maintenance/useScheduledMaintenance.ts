// The scheduled maintenance window, re-evaluated every minute.
import { useEffect, useState } from 'react';
import { useSystemSettings } from '../system-settings';
import { formatWhen, parseScheduleTime, scheduledStatus } from './model';

export const SCHEDULE_TICK_MS = 60_000;

export function useScheduledMaintenance() {
  const { getSetting } = useSystemSettings();
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), SCHEDULE_TICK_MS);
    return () => clearInterval(id);
  }, []);

  const enabled = getSetting('scheduled_maintenance_enabled', false) === true;
  const start = parseScheduleTime(getSetting('scheduled_maintenance_start', ''));
  const end = parseScheduleTime(getSetting('scheduled_maintenance_end', ''));
  const status = scheduledStatus(enabled, start, end, now);
  return {
    enabled,
    start,
    end,
    status,
    isActive: status === 'active',
    isPending: status === 'pending',
    isExpired: status === 'expired',
    isInScheduledWindow: status === 'active',
    timeUntilStart: start && status === 'pending' ? start.getTime() - now : null,
    timeUntilEnd: end && status === 'active' ? end.getTime() - now : null,
    formattedStart: formatWhen(start),
    formattedEnd: formatWhen(end),
  };
}

/** Maintenance as the banner and the guard read it. */
export function useMaintenance() {
  const settings = useSystemSettings();
  const schedule = useScheduledMaintenance();
  const manualFlag = settings.getSetting('maintenance_mode_enabled', false) === true;
  const message = settings.getSetting('maintenance_message', '');
  return {
    hasAnswered: settings.hasAnswered,
    isLoading: settings.isLoading,
    manualFlag,
    shown: manualFlag || schedule.isActive,
    message: typeof message === 'string' && message.trim() !== '' ? message : null,
    schedule,
  };
}
