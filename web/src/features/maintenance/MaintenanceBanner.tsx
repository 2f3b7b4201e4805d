// The 40 px bar at the top while maintenance is shown; it sets
// --maintenance-banner-height for the banners and header below it.
import { useLayoutEffect } from 'react';
import { Link } from 'react-router';
import { useUserRole } from '../session';
import { bannerText } from './model';
import { useMaintenance } from './useScheduledMaintenance';

export function MaintenanceBanner() {
  const m = useMaintenance();
  const { isStaff } = useUserRole();
  const visible = !m.isLoading && m.shown;

  useLayoutEffect(() => {
    document.documentElement.style.setProperty('--maintenance-banner-height', visible ? '40px' : '0px');
  }, [visible]);

  if (!visible) return null;
  const text = bannerText({
    inScheduledWindowWithEnd: m.schedule.isInScheduledWindow && m.schedule.end !== null,
    formattedEnd: m.schedule.formattedEnd,
    manualFlag: m.manualFlag,
  });
  return (
    <div
      role="status"
      data-testid="maintenance-banner"
      className="fixed inset-x-0 top-0 z-50 flex h-10 items-center justify-center gap-3 bg-destructive px-4 text-sm font-medium text-destructive-foreground"
    >
      <span>{text}</span>
      {isStaff && (
        <Link to="/admin/settings" className="underline">
          Settings
        </Link>
      )}
    </div>
  );
}
