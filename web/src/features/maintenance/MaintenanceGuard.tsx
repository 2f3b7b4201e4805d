// Around the routes: a spinner until settings, authentication and roles have
// each answered once; afterwards the maintenance screen replaces the routes
// for non-staff users on every path but "/" and /admin — held behind a live
// recording like every other gate.
import { useRef, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { FullScreenSpinner } from '../../components/FullScreenSpinner';
import { RecordingPageHold } from '../recording';
import { useAuth, useUserRole } from '../session';
import { maintenanceBlocks } from './model';
import { MaintenanceScreen } from './MaintenanceScreen';
import { useMaintenance } from './useScheduledMaintenance';

export function MaintenanceGuard({ children }: { children: ReactNode }) {
  const m = useMaintenance();
  const auth = useAuth();
  const roles = useUserRole();
  const { pathname } = useLocation();
  const answeredOnce = useRef(false);
  if (m.hasAnswered && !auth.loading && !roles.loading) answeredOnce.current = true;

  let gate: ReactNode | null = null;
  if (!answeredOnce.current) gate = <FullScreenSpinner />;
  else if (maintenanceBlocks(m.shown, roles.isStaff, pathname)) {
    const expectedBack = m.schedule.isInScheduledWindow && m.schedule.end ? m.schedule.formattedEnd : null;
    gate = <MaintenanceScreen message={m.message} expectedBack={expectedBack} />;
  }
  return (
    <RecordingPageHold gate={gate} signedOut={false} signIn={null}>
      {() => children}
    </RecordingPageHold>
  );
}
