// The binding to the core's upload queue: its nine commands and its three
// events. The event subscriptions are made together; when one of them fails
// the others are stopped and the whole set is tried again later, so a
// missed "upload:auth-required" cannot leave uploads waiting out their token
// wait.
import * as bridge from '../../bridge';
import type { EnqueueRequest, QueueStats as CoreQueueStats, uploadEntry } from '../../bridge';

export type UploadEntry = ReturnType<typeof uploadEntry>;
export type { CoreQueueStats };
export type UploadProgressEvent = bridge.EventPayload<'upload:progress'>;

type Listener<T> = (value: T) => void;

export interface DesktopQueueBridge {
  listenTo: typeof bridge.listenTo;
  enqueueUpload: typeof bridge.enqueueUpload;
  retryUpload: typeof bridge.retryUpload;
  cancelUpload: typeof bridge.cancelUpload;
  getUploadQueueStats: typeof bridge.getUploadQueueStats;
  getUploadQueueEntries: typeof bridge.getUploadQueueEntries;
  updateUploadAuthToken: typeof bridge.updateUploadAuthToken;
  clearUploadAuthTokens: typeof bridge.clearUploadAuthTokens;
  checkMomIdempotency: typeof bridge.checkMomIdempotency;
  recordMomTriggered: typeof bridge.recordMomTriggered;
}

export const SUBSCRIBE_RETRY_BASE_MS = 500;
export const SUBSCRIBE_RETRY_MAX_MS = 10_000;

function callEach<T>(listeners: Set<Listener<T>>, value: T) {
  for (const listener of [...listeners]) {
    try {
      listener(value);
    } catch {
      // One listener's fault does not keep the next from being told.
    }
  }
}

const defined = <T extends object>(value: T) =>
  Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as T;

export class DesktopUploadQueue {
  private readonly statsListeners = new Set<Listener<CoreQueueStats>>();
  private readonly progressListeners = new Set<Listener<UploadProgressEvent>>();
  private readonly authListeners = new Set<Listener<string>>();
  private unlisteners: bridge.UnlistenFn[] = [];
  private initialized = false;
  private pending: Promise<void> | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private failures = 0;
  private disposed = false;

  constructor(
    private readonly core: DesktopQueueBridge = bridge,
    private readonly answerAuthRequired: (userId: string) => Promise<void> = async () => {},
    private readonly schedule: (run: () => void, ms: number) => ReturnType<typeof setTimeout> = setTimeout,
  ) {}

  get isInitialized() {
    return this.initialized;
  }

  /** Subscribes to the three events; resolves once all three are in place, rejects (and retries later) otherwise. */
  initialize(): Promise<void> {
    if (this.initialized) return Promise.resolve();
    if (this.pending) return this.pending;
    this.disposed = false;
    if (this.retryTimer !== null) {
      clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    this.pending = this.subscribeAll().finally(() => {
      this.pending = null;
    });
    return this.pending;
  }

  private async subscribeAll(): Promise<void> {
    const results = await Promise.allSettled([
      this.core.listenTo('upload:stats', (event) => callEach(this.statsListeners, event.payload.stats)),
      this.core.listenTo('upload:progress', (event) => callEach(this.progressListeners, event.payload)),
      this.core.listenTo('upload:auth-required', (event) => {
        void this.answerAuthRequired(event.payload);
        callEach(this.authListeners, event.payload);
      }),
    ]);
    const stops = results.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []));
    const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    if (!failed && !this.disposed) {
      this.unlisteners = stops;
      this.initialized = true;
      this.failures = 0;
      return;
    }
    for (const stop of stops) stop();
    if (this.disposed) return;
    this.failures += 1;
    const delay = Math.min(SUBSCRIBE_RETRY_BASE_MS * 2 ** (this.failures - 1), SUBSCRIBE_RETRY_MAX_MS);
    console.warn('[UploadQueue] Could not subscribe to upload events, retrying:', failed?.reason);
    this.retryTimer = this.schedule(() => {
      this.retryTimer = null;
      void this.initialize().catch(() => {});
    }, delay);
    throw failed?.reason instanceof Error ? failed.reason : new Error(String(failed?.reason));
  }

  dispose() {
    this.disposed = true;
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    for (const stop of this.unlisteners) stop();
    this.unlisteners = [];
    this.statsListeners.clear();
    this.progressListeners.clear();
    this.authListeners.clear();
    this.initialized = false;
  }

  enqueue(request: EnqueueRequest): Promise<string> {
    return this.core.enqueueUpload(defined(request));
  }
  getEntries(userId?: string, status?: string): Promise<UploadEntry[]> {
    const filter: { userId?: string; status?: string } = {};
    if (userId !== undefined) filter.userId = userId;
    if (status !== undefined) filter.status = status;
    return this.core.getUploadQueueEntries(filter);
  }
  getStats(userId?: string): Promise<CoreQueueStats> {
    return this.core.getUploadQueueStats(userId);
  }
  retry(entryId: string) {
    return this.core.retryUpload(entryId);
  }
  cancel(entryId: string) {
    return this.core.cancelUpload(entryId);
  }
  updateAuthToken(userId: string, accessToken: string) {
    return this.core.updateUploadAuthToken(userId, accessToken);
  }
  clearAuthTokens() {
    return this.core.clearUploadAuthTokens();
  }
  checkMomIdempotency(meetingId: string) {
    return this.core.checkMomIdempotency(meetingId);
  }
  recordMomTriggered(meetingId: string) {
    return this.core.recordMomTriggered(meetingId);
  }

  private static add<T>(set: Set<Listener<T>>, listener: Listener<T>) {
    set.add(listener);
    return () => {
      set.delete(listener);
    };
  }
  onStatsChange(listener: Listener<CoreQueueStats>) {
    return DesktopUploadQueue.add(this.statsListeners, listener);
  }
  onProgress(listener: Listener<UploadProgressEvent>) {
    return DesktopUploadQueue.add(this.progressListeners, listener);
  }
  onAuthRequired(listener: Listener<string>) {
    return DesktopUploadQueue.add(this.authListeners, listener);
  }
}
