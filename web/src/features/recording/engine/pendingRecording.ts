// The one page-wide place for a finished recording that nobody received: a
// recording the engine stopped by itself (a capture failure, the core's cap),
// or a stop that finished after its panel went away. The next recording
// controller takes it and offers it like a stopped recording, so no finished
// recording the user did not discard is ever lost or deleted.
import type { RecordingErrorCode } from '../errors';
import type { CompletedRecording } from '../types';

export interface PendingRecording {
  recording: CompletedRecording;
  /** Why it was handed over: the engine's own stop, or a stop after its panel closed. */
  reason: 'engine-stop' | 'after-unmount';
  /** The error text shown with it (the engine's warning), when there was one. */
  message?: string;
  /** The error code that went with the engine's stop. */
  code?: RecordingErrorCode;
}

let slot: PendingRecording | null = null;
const listeners = new Set<() => void>();

export function putPendingRecording(pending: PendingRecording): void {
  if (slot && slot.recording.blob !== pending.recording.blob) {
    // Two unreceived recordings cannot both be offered; the older one stays on
    // disk (it is never deleted here) and the recordings library lists it.
    console.warn('A pending finished recording was replaced by a newer one:', slot.recording.localPath);
  }
  slot = pending;
  listeners.forEach((l) => l());
}

/** Removes and returns the waiting recording. */
export function takePendingRecording(): PendingRecording | null {
  const taken = slot;
  slot = null;
  return taken;
}

export const peekPendingRecording = () => slot;

export function subscribePendingRecording(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
