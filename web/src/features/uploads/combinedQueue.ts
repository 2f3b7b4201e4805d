// The banner's view of both queues on the desktop: the core's recordings and
// the page's own picked files. Counts add up, failed entries of both are
// listed, and retry or dismiss goes to the queue that owns the entry.
import type { FailedUpload, QueueChangeCallback, QueueStats, UploadEnqueueParams, UploadQueueInterface } from './types';

export class CombinedUploadQueue implements UploadQueueInterface {
  private readonly owners = new Map<string, UploadQueueInterface>();

  constructor(
    private readonly core: UploadQueueInterface,
    private readonly page: UploadQueueInterface,
  ) {}

  enqueue(params: UploadEnqueueParams): Promise<string> {
    return params.blob && !params.filePath ? this.page.enqueue(params) : this.core.enqueue(params);
  }

  async getStats(userId?: string): Promise<QueueStats> {
    const [a, b] = await Promise.all([this.core.getStats(userId), this.page.getStats(userId)]);
    return {
      pending: a.pending + b.pending,
      uploading: a.uploading + b.uploading,
      failed: a.failed + b.failed,
      total: a.total + b.total,
    };
  }

  async getFailedEntries(userId?: string): Promise<FailedUpload[]> {
    const [a, b] = await Promise.all([this.core.getFailedEntries(userId), this.page.getFailedEntries(userId)]);
    for (const entry of a) this.owners.set(entry.id, this.core);
    for (const entry of b) this.owners.set(entry.id, this.page);
    return [...a, ...b];
  }

  private owner(id: string): UploadQueueInterface {
    const owner = this.owners.get(id);
    if (!owner) throw new Error(`Unknown upload ${id}`);
    return owner;
  }

  retry(id: string) {
    return this.owner(id).retry(id);
  }

  async cancel(id: string) {
    await this.owner(id).cancel(id);
    this.owners.delete(id);
  }

  async cancelForMeetings(meetingIds: readonly string[]): Promise<number> {
    const [a, b] = await Promise.all([
      this.core.cancelForMeetings(meetingIds),
      this.page.cancelForMeetings(meetingIds),
    ]);
    return a + b;
  }

  onChange(callback: QueueChangeCallback, userId?: string): () => void {
    let live = true;
    const refresh = () => {
      this.getStats(userId).then(
        (stats) => {
          if (live) callback(stats);
        },
        () => {},
      );
    };
    const stops = [this.core.onChange(refresh, userId), this.page.onChange(refresh, userId)];
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
  }
}
