// Minutes generation on the meeting page: the once-per-meeting automatic run
// (a synchronous page guard plus the core's idempotency record, which survives
// reloads and restarts) and the stuck-processing clock.
import { AUTO_RESET_AFTER_MINUTES, processingElapsed, STALE_AFTER_MINUTES } from './meetingState';

export interface AutoGenerateState {
  autoGenerateParam: boolean;
  loading: boolean;
  status: string | null;
  transcript: string | null;
  generating: boolean;
  guardSet: boolean;
}

export function shouldAutoGenerate(s: AutoGenerateState): boolean {
  return (
    s.autoGenerateParam && !s.loading && s.status === 'draft' && !!s.transcript?.trim() && !s.generating && !s.guardSet
  );
}

export interface IdempotencyPort {
  checkMomIdempotency(meetingId: string): Promise<boolean>;
  recordMomTriggered(meetingId: string): Promise<unknown>;
}

/**
 * The automatic run after the guard is set: on the desktop only when the core
 * has no record of an earlier trigger (the record stays, whatever the run's
 * outcome; the manual button does not consult it).
 */
export async function autoGenerateOnce(
  meetingId: string,
  core: IdempotencyPort | null,
  generate: () => Promise<void>,
): Promise<'generated' | 'skipped'> {
  if (core) {
    let triggered: boolean;
    try {
      triggered = await core.checkMomIdempotency(meetingId);
    } catch {
      triggered = false; // the check failing must not block the minutes
    }
    if (triggered) return 'skipped';
    // The record is asked for first; the generation need not wait for its answer.
    const recorded = core.recordMomTriggered(meetingId).catch(() => {});
    try {
      await generate();
    } finally {
      await recorded;
    }
    return 'generated';
  }
  await generate();
  return 'generated';
}

export interface StuckState {
  elapsedText: string;
  stale: boolean;
  offerAutoReset: boolean;
}

/** Where a "processing" meeting stands; null when it is not processing or has no start time. */
export function stuckState(status: string | null, processingStartedAt: string | null, now: number): StuckState | null {
  if (status !== 'processing') return null;
  const elapsed = processingElapsed(processingStartedAt, now);
  if (!elapsed) return null;
  return {
    elapsedText: elapsed.text,
    stale: elapsed.minutes >= STALE_AFTER_MINUTES,
    offerAutoReset: elapsed.minutes >= AUTO_RESET_AFTER_MINUTES,
  };
}

/** "Error generating minutes" description: the server's message unless it is the client's generic non-2xx text. */
export function generationErrorText(message: string | null | undefined, userText: string): string {
  return message && !/non-2xx/i.test(message) ? message : userText;
}
