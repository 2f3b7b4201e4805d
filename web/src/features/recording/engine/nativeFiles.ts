// Remembers the file behind each finished recording, so that a recording the
// user throws away is deleted from disk, and which recordings were kept (they
// became a meeting). Weak: neither table keeps a recording alive.
import { discardRecordingFile } from './commands';

type Remover = (filePath: string) => Promise<void>;

const files = new WeakMap<Blob, { filePath: string; remove: Remover }>();
const kept = new WeakSet<Blob>();

export function rememberNativeRecording(blob: Blob, filePath: string, remove: Remover): void {
  if (filePath !== '') files.set(blob, { filePath, remove });
}

export const keepNativeRecording = (blob: Blob) => void kept.add(blob);
export const isNativeRecordingKept = (blob: Blob) => kept.has(blob);

/** Deletes the file of a recording nobody kept; false when there was nothing to delete. */
export async function discardNativeRecording(blob: Blob | null | undefined): Promise<boolean> {
  if (!blob || kept.has(blob)) return false;
  const entry = files.get(blob);
  if (!entry) return false;
  files.delete(blob);
  await entry.remove(entry.filePath);
  return true;
}

/** True while the form that waits for the recording is open; otherwise it is discarded. */
export function acceptRecordingIntoForm(formOpen: boolean, blob: Blob): boolean {
  if (formOpen) return true;
  void discardNativeRecording(blob);
  return false;
}

/** The desktop remover: only an unsaved engine recording is deleted; a failure leaves it to the startup sweep. */
export async function discardDesktopRecording(filePath: string): Promise<void> {
  try {
    await discardRecordingFile(filePath);
  } catch (error) {
    console.warn('Could not delete a discarded recording:', error);
  }
}
