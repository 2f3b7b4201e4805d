// One stored upload of the page's own queue, and its constants.
import type { UploadStatus } from '../types';

export interface UploadQueueEntry {
  id: string;
  meetingId: string;
  projectId: string;
  userId: string;
  /** Storage object key "{userId}/{meetingId}.{ext}". */
  fileName: string;
  blobData: ArrayBuffer;
  blobMimeType: string;
  status: UploadStatus;
  retryCount: number;
  maxRetries: number;
  createdAt: number;
  lastAttemptAt: number | null;
  errorMessage: string | null;
}

export const MAX_RETRIES = 5;
export const BACKOFF_BASE_MS = 2000;
export const BACKOFF_MAX_MS = 30_000;
export const STALE_UPLOADING_MS = 600_000;
export const MAX_ENTRY_AGE_MS = 7 * 24 * 3600 * 1000;
export const ALL_STATUSES: readonly UploadStatus[] = ['pending', 'uploading', 'synced', 'failed'];

export const WAITING_FOR_NETWORK = 'Waiting for network connection';
export const INTERRUPTED = 'Interrupted before completing — will retry';
export const NOT_ALLOWED = 'Upload not allowed by server';
export const MEETING_GONE = 'The meeting no longer exists, so its recording was not kept';

export const backoffDelay = (retryCount: number) => Math.min(BACKOFF_BASE_MS * 2 ** (retryCount - 1), BACKOFF_MAX_MS);

export function newEntryId(now: number): string {
  return `upload_${now}_${Math.random().toString(36).slice(2, 9)}`;
}

/** The creation time an id carries; ids of one user sort by it. */
export const idTime = (id: string) => Number(/^upload_(\d+)_/.exec(id)?.[1] ?? Number.MAX_SAFE_INTEGER);
