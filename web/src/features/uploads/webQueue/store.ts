// The queue's storage operations over IndexedDB. Counting and choosing the
// next entry read keys and counts only; recording bytes are read for the one
// entry being uploaded.
import { request, runTransaction, withDb } from './db';
import { ALL_STATUSES, idTime, type UploadQueueEntry } from './entry';
import type { UploadStatus } from '../types';

export type Counts = Record<UploadStatus, number>;

export class QueueStore {
  constructor(
    private readonly factory: IDBFactory,
    private readonly wait: (ms: number) => Promise<void>,
  ) {}

  private run<T>(mode: IDBTransactionMode, what: string, op: (store: IDBObjectStore, done: (v: T) => void) => void) {
    return withDb(this.factory, (db) => runTransaction<T>(db, mode, what, op), this.wait);
  }

  put(entry: UploadQueueEntry) {
    return this.run<void>('readwrite', 'put entry', (store, done) => request(store.put(entry), () => done()));
  }

  delete(id: string) {
    return this.run<void>('readwrite', 'delete entry', (store, done) => request(store.delete(id), () => done()));
  }

  get(id: string) {
    return this.run<UploadQueueEntry | null>('readonly', 'get entry', (store, done) =>
      request(store.get(id), (value) => done((value as UploadQueueEntry | undefined) ?? null)),
    );
  }

  all(status?: UploadStatus) {
    return status === undefined
      ? this.run<UploadQueueEntry[]>('readonly', 'get all entries', (store, done) => request(store.getAll(), done))
      : this.run<UploadQueueEntry[]>('readonly', 'get entries by status', (store, done) =>
          request(store.index('status').getAll(status), done),
        );
  }

  idsForMeeting(meetingId: string) {
    return this.run<string[]>('readonly', 'find entries for meeting', (store, done) =>
      request(store.index('meetingId').getAllKeys(meetingId), (keys) => done(keys.map(String))),
    );
  }

  /** The oldest pending entry of this user: keys of [userId, pending] only, ordered by the time in the id. */
  nextPendingId(userId: string) {
    return this.run<string | null>('readonly', 'find next pending entry', (store, done) =>
      request(store.index('userStatus').getAllKeys([userId, 'pending']), (keys) => {
        const ids = keys.map(String).sort((a, b) => idTime(a) - idTime(b) || (a < b ? -1 : 1));
        done(ids[0] ?? null);
      }),
    );
  }

  /**
   * Takes a pending entry for upload inside one read-write transaction, so
   * two runs (two tabs) can never both take it. Answers the claimed entry, or
   * null when it is gone, no longer pending or not this user's.
   */
  claim(id: string, userId: string, now: number) {
    return this.run<UploadQueueEntry | null>('readwrite', 'put entry', (store, done) => {
      const read = store.get(id);
      read.onsuccess = () => {
        const entry = read.result as UploadQueueEntry | undefined;
        if (!entry || entry.status !== 'pending' || entry.userId !== userId) {
          done(null);
          return;
        }
        const claimed: UploadQueueEntry = { ...entry, status: 'uploading', lastAttemptAt: now };
        request(store.put(claimed), () => done(claimed));
      };
    });
  }

  count(userId?: string) {
    return this.run<Counts>('readonly', 'count queue entries', (store, done) => {
      const counts: Counts = { pending: 0, uploading: 0, synced: 0, failed: 0 };
      let left = ALL_STATUSES.length;
      for (const status of ALL_STATUSES) {
        const req =
          userId === undefined
            ? store.index('status').count(status)
            : store.index('userStatus').count([userId, status]);
        req.onsuccess = () => {
          counts[status] = req.result;
          if (--left === 0) done(counts);
        };
      }
    });
  }
}
