// The storage adapter the backend client persists its session through in the
// desktop shell: memory first, the session key mirrored to the vault (through
// the durable chain) and its access token handed to the core's upload queue;
// the start-up restore that every read waits for; and what sign-out needs.
import type { AuthDiagnostics, SupportedStorage } from '../../../backend';
import { jwtClaim } from '../../../lib/jwtClaims';
import { createDurableChain, type ChainDeps } from './durableChain';
import { createMemoryStore, type PlainStorage } from './memoryStore';
import type { StoredSession } from './vaultRecords';

export const DURABLE_READ_TIMEOUT_MS = 5000;
export const READ_TIMED_OUT_TEXT = 'Timed out reading the secure store';

export interface LegacyTokens {
  accessToken: string;
  refreshToken: string;
}

export interface UploadTokenSink {
  update: (userId: string, accessToken: string) => Promise<unknown>;
  clear: () => Promise<unknown>;
}

export interface SessionVaultDeps extends Omit<ChainDeps, 'local' | 'diagnostics'> {
  diagnostics: ChainDeps['diagnostics'] & Partial<Pick<AuthDiagnostics, 'getSecureStoreFailure'>>;
  sessionKey: string;
  local: PlainStorage | null;
  uploadQueue: UploadTokenSink;
  readTimeoutMs?: number;
  /** Called once per run when the vault refuses the session: it will not survive a restart. */
  onNotDurable?: (error: unknown) => void;
}

export interface SessionVault {
  storage: SupportedStorage;
  /** Legacy tokens to establish a session from, once the start-up restore has run. */
  restored: Promise<LegacyTokens | null>;
  clearDurableSession: () => Promise<void>;
  hasStoredSession: () => boolean;
}

interface SessionFields {
  accessToken: string | null;
  refreshToken: string | null;
  userId: string | null;
  expiresAt: number;
  sessionId: string | null;
}

export function sessionFields(raw: string | null): SessionFields | null {
  if (raw === null) return null;
  try {
    const value = JSON.parse(raw) as Record<string, unknown>;
    const text = (v: unknown) => (typeof v === 'string' && v.length > 0 ? v : null);
    const user = (value.user ?? {}) as Record<string, unknown>;
    const accessToken = text(value.access_token);
    const sessionId = accessToken ? jwtClaim(accessToken, 'session_id') : undefined;
    return {
      accessToken,
      refreshToken: text(value.refresh_token),
      userId: text(user.id),
      expiresAt: typeof value.expires_at === 'number' ? value.expires_at : 0,
      sessionId: typeof sessionId === 'string' ? sessionId : null,
    };
  } catch {
    return null;
  }
}

export function createSessionVault(deps: SessionVaultDeps): SessionVault {
  const { sessionKey, records, uploadQueue, diagnostics } = deps;
  const memory = createMemoryStore(deps.local);
  const chain = createDurableChain({ ...deps, local: deps.local });
  // Sessions signed out here: a refresh of one of them that lands later is not written back.
  const ended = new Set<string>();

  const handToUploadQueue = (raw: string) => {
    const fields = sessionFields(raw);
    if (!fields?.accessToken || !fields.userId) return;
    uploadQueue
      .update(fields.userId, fields.accessToken)
      .catch((error: unknown) => console.warn('[Supabase] Failed to sync tokens to upload queue:', error));
  };
  // The plain copy goes once the vault answered: taken, it is not needed; refused, no
  // durable copy is kept at all rather than a refresh token in the clear.
  let toldNotDurable = false;
  const persist = async (raw: string) => {
    const taken = await chain.persist(raw);
    memory.dropLegacyCopy(sessionKey);
    if (!taken && !toldNotDurable && memory.getItem(sessionKey) !== null) {
      toldNotDurable = true;
      deps.onNotDurable?.(diagnostics.getSecureStoreFailure?.()?.message);
    }
  };

  async function readWithTimeout(): Promise<StoredSession | null> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(READ_TIMED_OUT_TEXT)), deps.readTimeoutMs ?? DURABLE_READ_TIMEOUT_MS);
    });
    try {
      return await Promise.race([records.readStoredSession(), timeout]);
    } catch (error) {
      console.warn('[Supabase] secure store read failed (vault):', error);
      diagnostics.recordSecureStoreFailure('read', 'vault', error);
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  async function restore(): Promise<LegacyTokens | null> {
    const adopted = memory.adoptedKeys().includes(sessionKey) ? memory.getItem(sessionKey) : null;
    if (chain.hasTombstone()) {
      // The last sign-out never confirmed its clear: whatever is stored is refused.
      memory.removeItem(sessionKey);
      void chain.clear();
      return null;
    }
    const before = memory.getItem(sessionKey);
    const stored = await readWithTimeout();
    // A session written meanwhile (a sign-in during the read) was handed over by its own write.
    if (memory.getItem(sessionKey) !== before) return null;
    let legacy: LegacyTokens | null = null;
    if (stored?.kind === 'session' && adopted !== null) {
      // Both copies: the later expiry is the newer session.
      if ((sessionFields(stored.raw)?.expiresAt ?? 0) > (sessionFields(adopted)?.expiresAt ?? 0)) {
        memory.setItem(sessionKey, stored.raw);
        memory.dropLegacyCopy(sessionKey);
      } else void persist(adopted);
    } else if (stored?.kind === 'session') {
      memory.seed(sessionKey, stored.raw);
    } else if (adopted !== null) {
      void persist(adopted);
    } else if (stored?.kind === 'tokens' && memory.getItem(sessionKey) === null) {
      legacy = { accessToken: stored.accessToken, refreshToken: stored.refreshToken };
    }
    const current = memory.getItem(sessionKey);
    if (current !== null) handToUploadQueue(current);
    return legacy;
  }

  const restored = restore();

  const storage: SupportedStorage = {
    getItem: async (key) => {
      await restored;
      return memory.getItem(key);
    },
    setItem: (key, value) => {
      if (key !== sessionKey) return memory.setItem(key, value);
      const id = sessionFields(value)?.sessionId;
      if (id && ended.has(id)) return;
      memory.setItem(key, value);
      void persist(value);
      handToUploadQueue(value);
    },
    removeItem: (key) => {
      if (key !== sessionKey) return memory.removeItem(key);
      const id = sessionFields(memory.getItem(key))?.sessionId;
      if (id) ended.add(id);
      memory.removeItem(key);
      void chain.clear();
      uploadQueue
        .clear()
        .catch((error: unknown) => console.warn('[Supabase] Failed to clear upload queue tokens:', error));
    },
  };

  return {
    storage,
    restored,
    clearDurableSession: chain.clear,
    hasStoredSession: () => Boolean(sessionFields(memory.getItem(sessionKey))?.refreshToken),
  };
}
