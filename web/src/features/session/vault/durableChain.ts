// The order of the vault's writes and clears: one chain, each operation after
// the previous one settled, a failure never stopping the chain, so a sign-in
// write still in flight when the user signs out can never land after the
// clear. A sign-out leaves a tombstone in local storage until its clear is
// confirmed; a tombstone found at start means the clear never was.
import type { AuthDiagnostics } from '../../../backend';
import type { VaultRecords } from './vaultRecords';

export const TOMBSTONE_KEY = 'qz-durable-signout-pending';
export const CLEAR_RETRY_DELAY_MS = 500;

export interface ChainDeps {
  records: VaultRecords;
  local: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  diagnostics: Pick<AuthDiagnostics, 'recordSecureStoreFailure' | 'clearSecureStoreFailure'>;
  now: () => number;
  delay: (ms: number) => Promise<void>;
}

export interface DurableChain {
  /** Queues a write of the session value; answers whether the vault took it. Never rejects. */
  persist: (raw: string) => Promise<boolean>;
  /** Writes the tombstone and queues the clear (one retry). Never rejects. */
  clear: () => Promise<void>;
  hasTombstone: () => boolean;
}

export function createDurableChain({ records, local, diagnostics, now, delay }: ChainDeps): DurableChain {
  let chain: Promise<unknown> = Promise.resolve();
  let durableSeq = 0;
  let lastClearSeq = 0;

  const enqueue = <T>(operation: () => Promise<T>): Promise<T> => {
    const run = chain.then(operation);
    chain = run.catch(() => undefined);
    return run;
  };
  const tombstone = {
    write: () => {
      try {
        local?.setItem(TOMBSTONE_KEY, String(now()));
      } catch (error) {
        // Only the next start's extra safety is lost; the sign-out goes on.
        console.error('[Supabase] Could not note the pending sign-out:', error);
      }
    },
    remove: () => {
      try {
        local?.removeItem(TOMBSTONE_KEY);
      } catch {
        /* a tombstone left behind only makes the next start clear again */
      }
    },
  };
  const recordFailure = (op: 'write' | 'clear', error: unknown) => {
    console.warn(`[Supabase] secure store ${op} failed (vault):`, error);
    diagnostics.recordSecureStoreFailure(op, 'vault', error);
  };

  return {
    async persist(raw) {
      const n = ++durableSeq;
      try {
        await enqueue(() => records.storeSession(raw));
      } catch (error) {
        recordFailure('write', error);
        return false;
      }
      diagnostics.clearSecureStoreFailure();
      if (n > lastClearSeq) tombstone.remove();
      return true;
    },
    async clear() {
      tombstone.write();
      const c = ++durableSeq;
      lastClearSeq = c;
      try {
        await enqueue(async () => {
          try {
            await records.clearTokens();
          } catch (error) {
            console.error('[Supabase] Clearing the secure store failed; retrying once:', error);
            await delay(CLEAR_RETRY_DELAY_MS);
            await records.clearTokens();
          }
        });
      } catch (error) {
        console.error(
          '[Supabase] Sign-out could not clear the secure store. The next launch will refuse the stored session and clear it again.',
          error,
        );
        recordFailure('clear', error);
        return;
      }
      if (lastClearSeq === c) tombstone.remove();
    },
    hasTombstone: () => {
      try {
        return local?.getItem(TOMBSTONE_KEY) != null;
      } catch {
        return false;
      }
    },
  };
}
