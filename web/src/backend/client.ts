// The page's one backend client, created when this module is first loaded,
// from the build's backend URL and publishable key (the same settings the
// core is built with). Every other module imports this instance. The session
// store is injectable (memory by default); token refreshes go through the
// instrumented network function.
import {
  createClient,
  type RealtimeClientOptions,
  type SupabaseClient,
  type SupportedStorage,
} from '@supabase/supabase-js';
import { buildSettings } from '../lib/buildSettings';
import { authDiagnostics, type AuthDiagnostics } from './authDiagnostics';
import { createMemoryStorage } from './memoryStorage';
import { instrumentRefreshFetch } from './refreshFetch';

/** The one key the auth service's session is kept under: "sb-{first host label}-auth-token". */
export function authStorageKey(backendUrl: string): string {
  return `sb-${new URL(backendUrl).hostname.split('.')[0]}-auth-token`;
}

export interface BackendClientOptions {
  url: string;
  publishableKey: string;
  /** Where the auth session is kept; memory unless the session vault gives its store. */
  storage?: SupportedStorage;
  /** The network function under the refresh instrumentation (tests). */
  fetch?: typeof fetch;
  /** The realtime socket's constructor where there is no global WebSocket (Node tests). */
  realtimeTransport?: RealtimeClientOptions['transport'];
  /** Where refresh outcomes are recorded; the page's one instance unless given. */
  diagnostics?: AuthDiagnostics;
  /** Start the background token refresh (off in tests that drive refreshes themselves). */
  autoRefreshToken?: boolean;
}

export function createBackendClient(options: BackendClientOptions): SupabaseClient {
  const base = options.fetch ?? ((input, init) => fetch(input, init));
  return createClient(options.url, options.publishableKey, {
    auth: {
      storage: options.storage ?? createMemoryStorage(),
      storageKey: authStorageKey(options.url),
      persistSession: true,
      autoRefreshToken: options.autoRefreshToken ?? true,
      flowType: 'pkce',
      detectSessionInUrl: true,
    },
    global: {
      fetch: instrumentRefreshFetch(base, {
        record: (outcome) => (options.diagnostics ?? authDiagnostics).recordRefreshOutcome(outcome),
      }),
    },
    ...(options.realtimeTransport ? { realtime: { transport: options.realtimeTransport } } : {}),
  });
}

/**
 * The shared client's session store: memory until the session vault plugs
 * its store in (before it restores a session). Reads and writes go to
 * whichever store is current.
 */
let currentAuthStorage: SupportedStorage = createMemoryStorage();

export function setAuthStorage(storage: SupportedStorage): void {
  currentAuthStorage = storage;
}

/** Removes the shared client's session from its store (a sign-out the backend could not confirm). */
export async function removeStoredSession(): Promise<void> {
  await currentAuthStorage.removeItem(authStorageKey(buildSettings.backendUrl));
}

const sharedAuthStorage: SupportedStorage = {
  getItem: (key) => currentAuthStorage.getItem(key),
  setItem: (key, value) => currentAuthStorage.setItem(key, value),
  removeItem: (key) => currentAuthStorage.removeItem(key),
};

export const supabase: SupabaseClient = createBackendClient({
  url: buildSettings.backendUrl,
  publishableKey: buildSettings.publishableKey,
  storage: sharedAuthStorage,
});
