// The core's queue behind the page's queue interface. Counts shown to a user
// are always read for that user: the event's own counts cover every account.
import type { DesktopUploadQueue } from './desktopUploadQueue';
import type { FailedUpload, QueueChangeCallback, QueueStats, UploadEnqueueParams, UploadQueueInterface } from './types';

export class DesktopUploadQueueAdapter implements UploadQueueInterface {
  private ready: Promise<DesktopUploadQueue> | null = null;

  constructor(private readonly load: () => DesktopUploadQueue | Promise<DesktopUploadQueue>) {}

  /** The binding, with its event subscriptions made (or being retried). */
  private queue(): Promise<DesktopUploadQueue> {
    this.ready ??= Promise.resolve(this.load());
    return this.ready.then(async (queue) => {
      if (!queue.isInitialized) {
        await queue.initialize().catch((error) => {
          console.warn('[UploadQueue] Upload events are not connected yet:', error);
        });
      }
      return queue;
    });
  }

  async enqueue(params: UploadEnqueueParams): Promise<string> {
    if (!params.filePath) throw new Error('filePath is required for the desktop upload queue');
    if (!params.authToken) throw new Error('authToken is required for the desktop upload queue');
    const queue = await this.queue();
    return queue.enqueue({
      meetingId: params.meetingId,
      projectId: params.projectId,
      userId: params.userId,
      filePath: params.filePath,
      fileName: params.fileName,
      mimeType: params.mimeType ?? 'audio/wav',
      authToken: params.authToken,
      ...(params.displayName !== undefined ? { displayName: params.displayName } : {}),
    });
  }

  async getStats(userId?: string): Promise<QueueStats> {
    return (await this.queue()).getStats(userId);
  }

  async getFailedEntries(userId?: string): Promise<FailedUpload[]> {
    const entries = await (await this.queue()).getEntries(userId, 'failed');
    return entries.map((e) => ({
      id: e.id,
      meetingId: e.meetingId,
      fileName: e.fileName,
      errorMessage: e.errorMessage,
    }));
  }

  async retry(id: string): Promise<void> {
    await (await this.queue()).retry(id);
  }

  async cancel(id: string): Promise<void> {
    await (await this.queue()).cancel(id);
  }

  async cancelForMeetings(meetingIds: readonly string[]): Promise<number> {
    if (meetingIds.length === 0) return 0;
    const queue = await this.queue();
    const wanted = new Set(meetingIds);
    const entries = (await queue.getEntries()).filter((e) => wanted.has(e.meetingId));
    for (const entry of entries) await queue.cancel(entry.id);
    return entries.length;
  }

  onChange(callback: QueueChangeCallback, userId?: string): () => void {
    let cancelled = false;
    let stop: (() => void) | null = null;
    void this.queue().then((queue) => {
      if (cancelled) return;
      stop = queue.onStatsChange(() => {
        queue.getStats(userId).then(
          (stats) => {
            if (!cancelled) callback(stats);
          },
          () => {},
        );
      });
    });
    return () => {
      cancelled = true;
      stop?.();
    };
  }
}
