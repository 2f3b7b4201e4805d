// Connectivity: the system's online flag, the backend probe and the offline banner.
export {
  ConnectivityProvider,
  useConnectivity,
  useConnectivityContext,
  CONNECTIVITY_EVENT,
} from './ConnectivityProvider';
export { OfflineBanner } from './OfflineBanner';
export type { ConnectivityState } from './model';
