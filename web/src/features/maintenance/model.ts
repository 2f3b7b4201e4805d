// Maintenance: the manual switch and the scheduled window, whether the
// maintenance screen blocks a path, and the banner's text.
export type ScheduledMaintenanceStatus = 'disabled' | 'pending' | 'active' | 'expired';

/** A schedule time: empty, "null" or an unparsable text count as none. */
export function parseScheduleTime(value: unknown): Date | null {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  if (text === '' || text === 'null') return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function scheduledStatus(
  enabled: boolean,
  start: Date | null,
  end: Date | null,
  now: number,
): ScheduledMaintenanceStatus {
  if (!enabled || !start) return 'disabled';
  if (start.getTime() > now) return 'pending';
  if (end && end.getTime() < now) return 'expired';
  return 'active';
}

export const isMaintenanceShown = (manualFlag: boolean, status: ScheduledMaintenanceStatus) =>
  manualFlag || status === 'active';

/** The maintenance screen replaces the routes for non-staff users off "/" and /admin. */
export function maintenanceBlocks(shown: boolean, isStaff: boolean, path: string): boolean {
  if (!shown || isStaff) return false;
  return !(path === '/' || path === '/admin' || path.startsWith('/admin/'));
}

export function bannerText(opts: { inScheduledWindowWithEnd: boolean; formattedEnd: string; manualFlag: boolean }) {
  if (opts.inScheduledWindowWithEnd) return `Scheduled Maintenance Active — Ends ${opts.formattedEnd}`;
  if (opts.manualFlag) return 'Maintenance Mode Active — Regular users cannot access the site';
  return 'Maintenance Mode Active';
}

export const DEFAULT_MAINTENANCE_MESSAGE = 'The app is currently under maintenance. Please check back later.';

export const formatWhen = (date: Date | null) =>
  date ? date.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' }) : '';
