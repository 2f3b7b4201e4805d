// The session's records in the shell's encrypted vault: opening it once per
// page (with the password the core hands out, a failed attempt forgotten so
// the next call tries again), the one-time move off the older vault file, and
// the three record operations. The operations throw on failure.
import type { VaultPlugin } from '../../../bridge';

export const VAULT_FILE = 'quorvel-auth-v2.hold';
export const LEGACY_VAULT_FILE = 'quorvel-auth.hold';
export const VAULT_CLIENT = 'quorvel';
const RECORDS = ['session', 'access_token', 'refresh_token'] as const;
type RecordName = (typeof RECORDS)[number];

export type StoredSession =
  { kind: 'session'; raw: string } | { kind: 'tokens'; accessToken: string; refreshToken: string };

export interface VaultCore {
  plugin: VaultPlugin;
  appDataDir: () => Promise<string>;
  prepareVaultKey: () => Promise<string>;
  legacyVaultExists: () => Promise<boolean>;
  deleteLegacyVault: () => Promise<unknown>;
  getMachineId: () => Promise<string>;
}

export interface VaultRecords {
  storeSession: (raw: string) => Promise<void>;
  readStoredSession: () => Promise<StoredSession | null>;
  clearTokens: () => Promise<void>;
}

const joinPath = (dir: string, file: string) => (/[\\/]$/.test(dir) ? dir + file : `${dir}/${file}`);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** An empty record counts as cleared. */
const textOf = (bytes: Uint8Array | null) => (bytes && bytes.length > 0 ? decoder.decode(bytes) : null);

export function createVaultRecords(core: VaultCore): VaultRecords {
  const { plugin } = core;
  let opening: Promise<string> | null = null;

  const get = async (path: string, name: RecordName) => textOf(await plugin.getRecord(path, VAULT_CLIENT, name));

  async function openClient(path: string, password: string): Promise<void> {
    await plugin.initialize(path, password);
    try {
      await plugin.loadClient(path, VAULT_CLIENT);
    } catch {
      await plugin.createClient(path, VAULT_CLIENT);
    }
  }

  async function migrateLegacy(dir: string, path: string): Promise<void> {
    let exists = false;
    try {
      exists = await core.legacyVaultExists();
    } catch {
      return;
    }
    if (!exists) return;
    const legacyPath = joinPath(dir, LEGACY_VAULT_FILE);
    try {
      await openClient(legacyPath, await core.getMachineId());
      const [session, access, refresh] = await Promise.all(RECORDS.map((r) => get(legacyPath, r)));
      const current = (await get(path, 'session')) ?? (await get(path, 'refresh_token'));
      if (current === null) {
        if (session !== null) {
          await plugin.saveRecord(path, VAULT_CLIENT, 'session', encoder.encode(session));
          await plugin.save(path);
        } else if (access !== null && refresh !== null) {
          await plugin.saveRecord(path, VAULT_CLIENT, 'access_token', encoder.encode(access));
          await plugin.saveRecord(path, VAULT_CLIENT, 'refresh_token', encoder.encode(refresh));
          await plugin.save(path);
        }
      }
      await plugin.destroy(legacyPath).catch(() => undefined);
    } catch (error) {
      console.warn('[Vault] Legacy vault could not be migrated; it will be removed:', error);
    }
    try {
      await core.deleteLegacyVault();
    } catch (error) {
      console.warn('[Vault] Failed to delete the legacy vault:', error);
    }
  }

  async function open(): Promise<string> {
    const dir = await core.appDataDir();
    let password: string;
    try {
      password = await core.prepareVaultKey();
    } catch (error) {
      // No usable credential store: run without a durable copy rather than keep a weaker one.
      await Promise.resolve(core.deleteLegacyVault()).catch(() => undefined);
      throw error;
    }
    const path = joinPath(dir, VAULT_FILE);
    await openClient(path, password);
    await migrateLegacy(dir, path);
    return path;
  }

  const vault = () => {
    opening ??= open().catch((error: unknown) => {
      opening = null;
      throw error;
    });
    return opening;
  };

  async function readStoredSession(): Promise<StoredSession | null> {
    const path = await vault();
    const session = await get(path, 'session');
    if (session !== null) return { kind: 'session', raw: session };
    const accessToken = await get(path, 'access_token');
    const refreshToken = await get(path, 'refresh_token');
    return accessToken !== null && refreshToken !== null ? { kind: 'tokens', accessToken, refreshToken } : null;
  }

  return {
    async storeSession(raw) {
      const path = await vault();
      await plugin.saveRecord(path, VAULT_CLIENT, 'session', encoder.encode(raw));
      await plugin.save(path);
    },
    readStoredSession,
    async clearTokens() {
      const path = await vault();
      for (const name of RECORDS) {
        try {
          await plugin.removeRecord(path, VAULT_CLIENT, name);
        } catch (error) {
          // A different operation, so one missing permission cannot leave the session on disk.
          console.error(`[Vault] Deleting "${name}" failed; overwriting it with an empty value:`, error);
          await plugin.saveRecord(path, VAULT_CLIENT, name, new Uint8Array());
        }
      }
      await plugin.save(path);
      if ((await readStoredSession()) !== null) throw new Error('The vault still holds a session after it was cleared');
    },
  };
}
