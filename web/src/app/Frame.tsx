// The frame inside the providers: the menu actions, the banners on top, the
// update banner and the maintenance guard around the routes.
import { OfflineBanner } from '../features/connectivity';
import { MaintenanceBanner, MaintenanceGuard } from '../features/maintenance';
import { UpdateChecker, useMenuActions } from '../features/recording';
import { AppRoutes } from './routes';

export function Frame() {
  useMenuActions();
  return (
    <>
      <MaintenanceBanner />
      <OfflineBanner />
      <UpdateChecker />
      <MaintenanceGuard>
        <AppRoutes />
      </MaintenanceGuard>
    </>
  );
}
