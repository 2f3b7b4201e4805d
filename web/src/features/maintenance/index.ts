// Maintenance: the banner, the guard around the routes and the schedule.
export { MaintenanceBanner } from './MaintenanceBanner';
export { MaintenanceGuard } from './MaintenanceGuard';
export { useScheduledMaintenance, useMaintenance } from './useScheduledMaintenance';
