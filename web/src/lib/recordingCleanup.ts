// The periodic clean-up of browser-side recording sessions: at most every
// 6 hours, sessions in the IndexedDB database "LiveRecordingStorage" (store
// "recordings") last saved more than 24 hours ago are deleted. The desktop
// keeps its recordings in the core, so there is usually no such database; it
// is never created here.
export const CLEANUP_KEY = 'recording_cleanup_last_run';
export const CLEANUP_EVERY_MS = 21_600_000;
export const SESSION_MAX_AGE_MS = 24 * 60 * 60 * 1000;
const DB_NAME = 'LiveRecordingStorage';
const STORE = 'recordings';

export function cleanupDue(lastRun: string | null, now: number): boolean {
  if (lastRun === null) return true;
  const last = Number(lastRun);
  return !Number.isFinite(last) || now - last > CLEANUP_EVERY_MS;
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

async function deleteOldSessions(now: number): Promise<void> {
  const databases = await indexedDB.databases();
  if (!databases.some((d) => d.name === DB_NAME)) return;
  const db = await request(indexedDB.open(DB_NAME));
  try {
    if (!db.objectStoreNames.contains(STORE)) return;
    const tx = db.transaction(STORE, 'readwrite');
    const store = tx.objectStore(STORE);
    const rows = (await request(store.getAll())) as { id?: IDBValidKey; lastSavedAt?: number | string }[];
    for (const row of rows) {
      const saved = typeof row.lastSavedAt === 'string' ? Date.parse(row.lastSavedAt) : Number(row.lastSavedAt);
      if (row.id !== undefined && Number.isFinite(saved) && now - saved > SESSION_MAX_AGE_MS) store.delete(row.id);
    }
    await new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}

export function runPeriodicRecordingCleanup(now = Date.now()): void {
  let lastRun: string | null;
  try {
    lastRun = window.localStorage.getItem(CLEANUP_KEY);
  } catch {
    return;
  }
  if (!cleanupDue(lastRun, now) || typeof indexedDB === 'undefined' || !indexedDB.databases) return;
  deleteOldSessions(now).then(
    () => {
      try {
        window.localStorage.setItem(CLEANUP_KEY, String(now));
      } catch {
        /* storage unavailable */
      }
    },
    (error: unknown) => console.error('[RecordingStorage] Periodic cleanup failed:', error),
  );
}
