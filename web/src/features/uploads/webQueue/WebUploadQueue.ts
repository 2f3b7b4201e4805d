// The upload queue the page keeps itself, for audio that exists only as bytes
// in the page (picked files on the desktop). Entries survive reloads; one
// run at a time uploads them straight to storage as their own user, retrying
// with a doubling delay. Nothing the processor does ends in an unhandled error.
import { blobBytes } from '../../../lib/blobBytes';
import type { SessionSource } from '../sessionSource';
import type {
  FailedUpload,
  QueueChangeCallback,
  QueueStats,
  UploadEnqueueParams,
  UploadQueueInterface,
} from '../types';
import type { UploadBackend } from './backendPort';
import {
  backoffDelay,
  INTERRUPTED,
  MAX_ENTRY_AGE_MS,
  MAX_RETRIES,
  MEETING_GONE,
  newEntryId,
  NOT_ALLOWED,
  STALE_UPLOADING_MS,
  WAITING_FOR_NETWORK,
  type UploadQueueEntry,
} from './entry';
import { QueueStore, type Counts } from './store';
import type { UploadStatus } from '../types';

export interface WebQueueDeps {
  indexedDB: IDBFactory;
  backend: UploadBackend;
  sessions: Pick<SessionSource, 'current'>;
  isOnline: () => boolean;
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  report: (context: string, error: unknown, details?: Record<string, unknown>) => void;
  /** The mobile shell while hidden: storage may be torn down under a suspended app. */
  shouldDeferToForeground?: () => boolean;
}

interface Listener {
  callback: QueueChangeCallback;
  userId: string | undefined;
}

const toStats = (c: Counts): QueueStats => ({
  pending: c.pending,
  uploading: c.uploading,
  failed: c.failed,
  total: c.pending + c.uploading + c.synced + c.failed,
});

const messageOf = (error: unknown) =>
  error instanceof Error
    ? error.message
    : typeof error === 'string'
      ? error
      : String((error as { message?: unknown })?.message ?? error);

/** A meeting update that matched no row: the meeting is gone or not this user's. */
class NoMeetingRow extends Error {}

export class WebUploadQueue implements UploadQueueInterface {
  private readonly store: QueueStore;
  private readonly listeners = new Set<Listener>();
  private run: Promise<void> | null = null;
  private runAgain = false;
  private currentEntryId: string | null = null;

  constructor(private readonly deps: WebQueueDeps) {
    this.store = new QueueStore(deps.indexedDB, deps.sleep);
  }

  async enqueue(params: UploadEnqueueParams): Promise<string> {
    if (!params.blob) throw new Error('Blob is required for web upload queue');
    const now = this.deps.now();
    const entry: UploadQueueEntry = {
      id: newEntryId(now),
      meetingId: params.meetingId,
      projectId: params.projectId,
      userId: params.userId,
      fileName: params.fileName,
      blobData: await blobBytes(params.blob),
      blobMimeType: params.blob.type || 'audio/webm',
      status: 'pending',
      retryCount: 0,
      maxRetries: MAX_RETRIES,
      createdAt: now,
      lastAttemptAt: null,
      errorMessage: null,
    };
    await this.store.put(entry);
    void this.notifyListeners();
    void this.processQueue();
    return entry.id;
  }

  async getStats(userId?: string): Promise<QueueStats> {
    return toStats(await this.store.count(userId));
  }

  getEntries(status?: UploadStatus) {
    return this.store.all(status);
  }

  getEntry(id: string) {
    return this.store.get(id);
  }

  async getFailedEntries(userId?: string): Promise<FailedUpload[]> {
    const failed = await this.store.all('failed');
    return failed
      .filter((e) => userId === undefined || e.userId === userId)
      .map((e) => ({ id: e.id, meetingId: e.meetingId, fileName: e.fileName, errorMessage: e.errorMessage }));
  }

  async retry(id: string): Promise<void> {
    const entry = await this.store.get(id);
    if (!entry || entry.status !== 'failed') return;
    await this.store.put({ ...entry, status: 'pending', retryCount: 0, errorMessage: null });
    void this.notifyListeners();
    void this.processQueue();
  }

  /** Deletes the entry with its recording bytes: for a failed upload this is the only copy. */
  cancel(id: string) {
    return this.remove(id);
  }

  async remove(id: string): Promise<void> {
    await this.store.delete(id);
    void this.notifyListeners();
  }

  async cancelForMeetings(meetingIds: readonly string[]): Promise<number> {
    if (meetingIds.length === 0) return 0;
    let removed = 0;
    for (const meetingId of meetingIds) {
      for (const id of await this.store.idsForMeeting(meetingId)) {
        await this.store.delete(id);
        removed += 1;
      }
    }
    if (removed > 0) void this.notifyListeners();
    return removed;
  }

  onChange(callback: QueueChangeCallback, userId?: string): () => void {
    const listener = { callback, userId };
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Deletes synced entries older than 7 days; no other status is ever deleted for age. */
  async cleanup(): Promise<void> {
    const cutoff = this.deps.now() - MAX_ENTRY_AGE_MS;
    for (const entry of await this.store.all('synced')) {
      if (entry.createdAt < cutoff) await this.store.delete(entry.id);
    }
    await this.notifyListeners();
  }

  async notifyListeners(): Promise<void> {
    if (this.listeners.size === 0) return;
    try {
      const scopes = new Map<string | undefined, QueueStats>();
      for (const { userId } of this.listeners) {
        if (!scopes.has(userId)) scopes.set(userId, await this.getStats(userId));
      }
      for (const { callback, userId } of [...this.listeners]) {
        try {
          callback(scopes.get(userId)!);
        } catch {
          // A listener's fault stays with it.
        }
      }
    } catch (error) {
      this.deps.report('stats refresh', error);
    }
  }

  /**
   * One run at a time over the signed-in user's pending entries; never
   * rejects. A trigger during a run answers that run and makes it look once
   * more when it is done, so nothing queued meanwhile waits for the next one.
   */
  processQueue(): Promise<void> {
    if (this.deps.shouldDeferToForeground?.()) return Promise.resolve();
    if (this.run) {
      this.runAgain = true;
      return this.run;
    }
    this.run = (async () => {
      do {
        this.runAgain = false;
        await this.runOnce();
      } while (this.runAgain);
    })().finally(() => {
      this.run = null;
    });
    return this.run;
  }

  private async runOnce(): Promise<void> {
    try {
      await this.resetStaleUploading();
      const session = await this.deps.sessions.current();
      // Uploads go up only as the entry's own user: nothing while signed out,
      // other users' entries stay pending without an attempt counted.
      if (!session) return;
      while (this.deps.isOnline()) {
        const id = await this.store.nextPendingId(session.userId);
        if (id === null) break;
        const entry = await this.store.claim(id, session.userId, this.deps.now());
        if (!entry) break;
        await this.processEntry(entry);
      }
    } catch (error) {
      this.deps.report('queue processing', error);
    } finally {
      this.currentEntryId = null;
    }
  }

  private async resetStaleUploading() {
    const now = this.deps.now();
    let reset = false;
    for (const entry of await this.store.all('uploading')) {
      if (entry.id === this.currentEntryId) continue;
      if (now - (entry.lastAttemptAt ?? entry.createdAt) <= STALE_UPLOADING_MS) continue;
      await this.store.put({ ...entry, status: 'pending', errorMessage: INTERRUPTED });
      console.warn(`[UploadQueue] Recovered stranded upload: ${entry.fileName}`);
      reset = true;
    }
    if (reset) void this.notifyListeners();
  }

  private async processEntry(entry: UploadQueueEntry) {
    this.currentEntryId = entry.id;
    void this.notifyListeners();
    const { backend } = this.deps;
    let uploadedNow = false;
    try {
      let answer;
      try {
        answer = await backend.validateUpload({
          fileSizeMB: entry.blobData.byteLength / 1048576,
          projectId: entry.projectId,
        });
      } catch (error) {
        // Not "allowed": an unanswered check is a failed attempt, retried like any other.
        throw new Error(`Could not check whether the upload is allowed: ${messageOf(error)}`);
      }
      if (answer && !answer.allowed) {
        throw new Error(typeof answer.reason === 'string' && answer.reason ? answer.reason : NOT_ALLOWED);
      }
      const objectName = entry.fileName.split('/').pop() ?? entry.fileName;
      if (!(await backend.objectExists(entry.userId, objectName))) {
        await backend.uploadObject(entry.fileName, entry.blobData, entry.blobMimeType);
        uploadedNow = true;
      }
      const rows = await backend.setMeetingSyncStatus(entry.meetingId, 'synced');
      if (rows === 0) throw new NoMeetingRow(MEETING_GONE);
      await this.store.delete(entry.id);
      void this.notifyListeners();
      console.debug(`[UploadQueue] Upload complete: ${entry.fileName}`);
    } catch (error) {
      if (error instanceof NoMeetingRow) await this.dropOrphan(entry, uploadedNow);
      else await this.failAttempt(entry, error);
    }
  }

  /** The meeting is gone (or not this user's): its audio must not stay in storage. */
  private async dropOrphan(entry: UploadQueueEntry, uploadedNow: boolean) {
    if (uploadedNow) {
      try {
        await this.deps.backend.removeObject(entry.fileName);
      } catch (error) {
        this.deps.report('orphan removal', error, { fileName: entry.fileName, meetingId: entry.meetingId });
      }
    }
    await this.store.delete(entry.id);
    console.warn(`[UploadQueue] ${MEETING_GONE}: ${entry.fileName}`);
    void this.notifyListeners();
  }

  private async failAttempt(entry: UploadQueueEntry, error: unknown) {
    if (!this.deps.isOnline()) {
      await this.store.put({ ...entry, status: 'pending', errorMessage: WAITING_FOR_NETWORK });
      void this.notifyListeners();
      return;
    }
    const retryCount = entry.retryCount + 1;
    const next: UploadQueueEntry = { ...entry, retryCount, errorMessage: messageOf(error) };
    if (retryCount >= entry.maxRetries) {
      next.status = 'failed';
      await this.deps.backend.setMeetingSyncStatus(entry.meetingId, 'failed').catch(() => 0);
      console.warn(`[UploadQueue] Upload failed permanently: ${entry.fileName}`, error);
      this.deps.report('upload', error, { fileName: entry.fileName, meetingId: entry.meetingId, retryCount });
      await this.store.put(next);
      void this.notifyListeners();
      return;
    }
    next.status = 'pending';
    const delay = backoffDelay(retryCount);
    console.warn(`[UploadQueue] Upload attempt ${retryCount}/${entry.maxRetries} failed, retry in ${delay}ms:`, error);
    await this.store.put(next);
    void this.notifyListeners();
    await this.deps.sleep(delay);
  }
}
