// Waiting for a meeting's upload to finish before its recording can play
// from storage. The wait backs off and ends after a bound; before it says
// "still uploading" it asks the queues on this computer whether an entry of
// the meeting is still live, so a meeting whose upload was dropped does not
// wait forever.
import { isUploadingStatus } from './originalRecording';

export const UPLOAD_POLL_FIRST_MS = 4000;
export const UPLOAD_POLL_MAX_MS = 60_000;
export const UPLOAD_WAIT_LIMIT_MS = 30 * 60_000;

export type UploadWaitOutcome =
  { state: 'done'; syncStatus: string | null } | { state: 'stalled' } | { state: 'stopped' };

export interface UploadWaitDeps {
  readSyncStatus: () => Promise<string | null>;
  /** Whether a queue on this computer (the core's or the page's own) holds a live entry of the meeting; null off the desktop. */
  hasLiveEntry: (() => Promise<boolean>) | null;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  stopped: () => boolean;
}

export const nextPollDelay = (delay: number) => Math.min(delay * 2, UPLOAD_POLL_MAX_MS);

export async function waitForUpload(deps: UploadWaitDeps): Promise<UploadWaitOutcome> {
  const started = deps.now();
  let delay = UPLOAD_POLL_FIRST_MS;
  for (;;) {
    if (deps.hasLiveEntry) {
      const live = await deps.hasLiveEntry().catch(() => true);
      if (!live) {
        // The queue holds nothing live: read once more, then stop waiting.
        const status = await deps.readSyncStatus().catch(() => null);
        return isUploadingStatus(status) ? { state: 'stalled' } : { state: 'done', syncStatus: status };
      }
    }
    await deps.sleep(delay);
    if (deps.stopped()) return { state: 'stopped' };
    const status = await deps.readSyncStatus().catch(() => 'uploading');
    if (!isUploadingStatus(status)) return { state: 'done', syncStatus: status };
    if (deps.now() - started + delay >= UPLOAD_WAIT_LIMIT_MS) return { state: 'stalled' };
    delay = nextPollDelay(delay);
  }
}
