// The one interface behind which the core's queue and the page's own queue
// sit, with the counts and failed entries the banner shows.
export type UploadStatus = 'pending' | 'uploading' | 'synced' | 'failed';

export interface QueueStats {
  pending: number;
  uploading: number;
  failed: number;
  total: number;
}

export const EMPTY_STATS: QueueStats = { pending: 0, uploading: 0, failed: 0, total: 0 };

/** What the user is shown of a failed upload and acts on; never the audio. */
export interface FailedUpload {
  id: string;
  meetingId: string;
  fileName: string;
  errorMessage: string | null;
}

export interface UploadEnqueueParams {
  meetingId: string;
  projectId: string;
  userId: string;
  /** The storage object key "{userId}/{meetingId}.{ext}". */
  fileName: string;
  /** The page's own queue only. */
  blob?: Blob;
  /** The core's queue only. */
  filePath?: string;
  authToken?: string;
  mimeType?: string;
  displayName?: string;
}

export type QueueChangeCallback = (stats: QueueStats) => void;

export interface UploadQueueInterface {
  enqueue(params: UploadEnqueueParams): Promise<string>;
  getStats(userId?: string): Promise<QueueStats>;
  retry(id: string): Promise<void>;
  cancel(id: string): Promise<void>;
  getFailedEntries(userId?: string): Promise<FailedUpload[]>;
  onChange(callback: QueueChangeCallback, userId?: string): () => void;
  cancelForMeetings(meetingIds: readonly string[]): Promise<number>;
}
