// The frame inside the providers: the banners on top and the maintenance
// guard around the routes. (Menu actions and the update checker join here
// with their own work.)
import { OfflineBanner } from '../features/connectivity';
import { MaintenanceBanner, MaintenanceGuard } from '../features/maintenance';
import { AppRoutes } from './routes';

export function Frame() {
  return (
    <>
      <MaintenanceBanner />
      <OfflineBanner />
      <MaintenanceGuard>
        <AppRoutes />
      </MaintenanceGuard>
    </>
  );
}
