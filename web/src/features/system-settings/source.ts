// Where this feature reads the backend's `system_settings` rows from: the
// page's backend module. One seam, so tests can replace the source.
export { fetchSystemSettings, probeSystemSettings, type SystemSettingRow } from '../../backend';
