// The page's build settings, read from the environment when the page is built
// (CMake passes the core's QUORVEL_BACKEND_URL / QUORVEL_BACKEND_PUBLISHABLE_KEY
// and the page's own crash-report DSN). Defaults are those of a default build:
// the local backend stand-in and no crash reporting.
export interface BuildSettings {
  backendUrl: string;
  backendOrigin: string;
  /** The backend's realtime origin (ws/wss of the same host). */
  backendRealtimeOrigin: string;
  publishableKey: string;
  /** The web application's public origin: meeting addresses in exported minutes point there. */
  webAppOrigin: string;
  crashDsn: string;
  release: string;
}

const DEFAULT_BACKEND_URL = 'http://127.0.0.1:54321';
const DEFAULT_PUBLISHABLE_KEY = 'sb_publishable_quorvel_local_standin_key_0001';
const DEFAULT_WEB_APP_ORIGIN = 'https://app.quorvel.com';

export function settingsFrom(env: NodeJS.ProcessEnv): BuildSettings {
  const url = env.QUORVEL_BACKEND_URL?.trim();
  const key = env.QUORVEL_BACKEND_PUBLISHABLE_KEY?.trim();
  // Both or neither: one setting alone would pair a key with the wrong backend.
  const pair = url && key ? { url, key } : { url: DEFAULT_BACKEND_URL, key: DEFAULT_PUBLISHABLE_KEY };
  const backendUrl = pair.url.replace(/\/+$/, '');
  const version = env.npm_package_version ?? '0.0.0';
  const buildId = env.QUORVEL_BUILD_ID?.trim() || 'dev';
  return {
    backendUrl,
    backendOrigin: new URL(backendUrl).origin,
    backendRealtimeOrigin: new URL(backendUrl).origin.replace(/^http/, 'ws'),
    publishableKey: pair.key,
    webAppOrigin: (env.QUORVEL_WEB_APP_ORIGIN?.trim() || DEFAULT_WEB_APP_ORIGIN).replace(/\/+$/, ''),
    crashDsn: env.QUORVEL_PAGE_CRASH_DSN?.trim() ?? '',
    release: `${version}+${buildId}`,
  };
}

export const buildSettings = settingsFrom(process.env);
