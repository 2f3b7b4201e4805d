// IndexedDB access of the page's own upload queue: one fresh connection per
// operation, every open and request settled exactly once (success, error,
// abort, block or a 15 s timer), and one blind retry on a new connection.
export const DB_NAME = 'UploadQueue';
export const DB_VERSION = 2;
export const STORE_NAME = 'uploads';
export const IDB_TIMEOUT_MS = 15_000;
export const IDB_RETRY_DELAY_MS = 250;

const INDEXES: ReadonlyArray<[string, string | string[]]> = [
  ['status', 'status'],
  ['createdAt', 'createdAt'],
  ['meetingId', 'meetingId'],
  ['userStatus', ['userId', 'status']],
  ['statusCreatedAt', ['status', 'createdAt']],
];

interface NamedCause {
  name?: string;
  message?: string;
}

export function idbError(what: string, cause: unknown): Error {
  const name = (cause as NamedCause | null)?.name;
  const error = new Error(`Failed to ${what}${name ? ` (${name})` : ''}`);
  (error as Error & { cause?: unknown }).cause = cause;
  return error;
}

const timeoutCause = () => ({ name: 'TimeoutError', message: `no response in ${IDB_TIMEOUT_MS}ms` });

/** Creates the store and every missing index, so a version-1 store gains the new ones in place. */
function upgrade(request: IDBOpenDBRequest) {
  const db = request.result;
  const store = db.objectStoreNames.contains(STORE_NAME)
    ? request.transaction!.objectStore(STORE_NAME)
    : db.createObjectStore(STORE_NAME, { keyPath: 'id' });
  for (const [name, keyPath] of INDEXES) {
    if (!store.indexNames.contains(name)) store.createIndex(name, keyPath, { unique: false });
  }
}

export function openDb(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let settled = false;
    const settle = (fn: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      fn();
    };
    const timer = setTimeout(
      () => settle(() => reject(idbError('open UploadQueue DB', timeoutCause()))),
      IDB_TIMEOUT_MS,
    );
    try {
      const request = factory.open(DB_NAME, DB_VERSION);
      request.onupgradeneeded = () => upgrade(request);
      request.onsuccess = () => {
        if (settled) request.result.close();
        else settle(() => resolve(request.result));
      };
      request.onerror = () => settle(() => reject(idbError('open UploadQueue DB', request.error)));
      request.onblocked = () =>
        settle(() =>
          reject(
            idbError('open UploadQueue DB', { name: 'BlockedError', message: 'an older connection is still open' }),
          ),
        );
    } catch (error) {
      settle(() => reject(idbError('open UploadQueue DB', error)));
    }
  });
}

/**
 * Runs `operation` on one transaction of a fresh connection and answers what
 * it produced once the transaction completed; every failure closes the
 * connection and rejects with idbError(what, cause).
 */
export function runTransaction<T>(
  db: IDBDatabase,
  mode: IDBTransactionMode,
  what: string,
  operation: (store: IDBObjectStore, done: (value: T) => void) => void,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    let result: { value: T } | null = null;
    const finish = (fn: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      db.close();
      fn();
    };
    const timer = setTimeout(() => finish(() => reject(idbError(what, timeoutCause()))), IDB_TIMEOUT_MS);
    try {
      const tx = db.transaction(STORE_NAME, mode);
      tx.oncomplete = () =>
        finish(() => (result ? resolve(result.value) : reject(idbError(what, { name: 'AbortError' }))));
      tx.onerror = () => finish(() => reject(idbError(what, tx.error)));
      tx.onabort = () =>
        finish(() => reject(idbError(what, tx.error ?? { name: 'AbortError', message: 'transaction aborted' })));
      operation(tx.objectStore(STORE_NAME), (value) => {
        result = { value };
      });
    } catch (error) {
      finish(() => reject(idbError(what, error)));
    }
  });
}

/** Runs the operation on a new connection; on failure once more after 250 ms, raising the first failure. */
export async function withDb<T>(
  factory: IDBFactory,
  operation: (db: IDBDatabase) => Promise<T>,
  wait: (ms: number) => Promise<void>,
): Promise<T> {
  try {
    return await operation(await openDb(factory));
  } catch (first) {
    await wait(IDB_RETRY_DELAY_MS);
    try {
      return await operation(await openDb(factory));
    } catch {
      throw first;
    }
  }
}

/** Resolves a request's result into the transaction's answer. */
export function request<T>(req: IDBRequest<T>, done: (value: T) => void) {
  req.onsuccess = () => done(req.result);
}
