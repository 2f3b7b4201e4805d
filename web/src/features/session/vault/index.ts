// The durable copy of the session in the desktop shell's encrypted vault. In
// the shell the backend client's store is replaced, as this module loads and
// before the client reads anything, by the vault's adapter; elsewhere these
// answer as if nothing were stored.
import {
  appDataDir,
  deleteLegacyVault,
  getMachineId,
  hasDesktopShell,
  legacyVaultExists,
  prepareVaultKey,
  vaultPlugin,
} from '../../../bridge';
import { authDiagnostics, authStorageKey, setAuthStorage } from '../../../backend';
import { buildSettings } from '../../../lib/buildSettings';
import { createSessionVault, type LegacyTokens, type SessionVault } from './sessionVault';
import { createVaultRecords } from './vaultRecords';

export type { LegacyTokens } from './sessionVault';

function localStore(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const usesNativeAuthStore = (): boolean => hasDesktopShell();

// Loaded on first use rather than imported: the uploads area reads the session itself.
const desktopUploadQueue = () => import('../../uploads').then((uploads) => uploads.getDesktopUploadQueue());

/** Whether this run's session could not be kept in the vault (it ends with the application). */
export const notDurable = (() => {
  let value = false;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    notify: () => {
      value = true;
      listeners.forEach((listener) => listener());
    },
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
})();

const vault: SessionVault | null = usesNativeAuthStore()
  ? createSessionVault({
      sessionKey: authStorageKey(buildSettings.backendUrl),
      records: createVaultRecords({
        plugin: vaultPlugin,
        appDataDir,
        prepareVaultKey,
        legacyVaultExists,
        deleteLegacyVault,
        getMachineId,
      }),
      local: localStore(),
      diagnostics: authDiagnostics,
      // Tokens reach the core only through the uploads area's queue binding.
      uploadQueue: {
        update: async (userId, accessToken) => (await desktopUploadQueue()).updateAuthToken(userId, accessToken),
        clear: async () => (await desktopUploadQueue()).clearAuthTokens(),
      },
      now: Date.now,
      delay: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      onNotDurable: () => notDurable.notify(),
    })
  : null;
if (vault) setAuthStorage(vault.storage);

/** Legacy tokens left by an older build's vault, once the start-up restore has run. */
export const nativeSessionRestore = (): Promise<LegacyTokens | null> => vault?.restored ?? Promise.resolve(null);

/** Whether the store in use holds a session with a refresh token (the client may still refresh it). */
export const hasStoredSession = async (): Promise<boolean> => vault?.hasStoredSession() ?? false;

/** Removes the durable copy (queued behind any write in flight); never fails. */
export const clearDurableSession = (): Promise<void> => vault?.clearDurableSession() ?? Promise.resolve();
