// System settings of the backend (maintenance switches and messages).
export { useSystemSettings, SYSTEM_SETTINGS_KEY } from './useSystemSettings';
export { coerceSetting, getSettingFrom } from './model';
export { fetchSystemSettings, probeSystemSettings, type SystemSettingRow } from './source';
