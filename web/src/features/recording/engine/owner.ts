// Which engine of this page owns the core's live recording. An engine claims
// itself before it asks the core to start and releases itself once its
// recording is stopped, cancelled or kept; a live recording nobody claims was
// left behind by a reloaded page.
import { cancelRecording, getStatus, stopRecordingForRecovery } from './commands';

const owners = new Set<object>();

export const claimDesktopRecording = (owner: object) => void owners.add(owner);
export const releaseDesktopRecording = (owner: object) => void owners.delete(owner);
export const isDesktopRecordingOwned = () => owners.size > 0;

/** The core records, and no engine of this page owns it (re-read after the answer). */
export async function isDesktopRecordingOrphaned(): Promise<boolean> {
  if (isDesktopRecordingOwned()) return false;
  try {
    const status = await getStatus();
    return (status === 'recording' || status === 'paused') && !isDesktopRecordingOwned();
  } catch {
    return false;
  }
}

/** The core is recording or paused, whoever owns it (false when it cannot say). */
export async function isCoreRecordingLive(): Promise<boolean> {
  try {
    const status = await getStatus();
    return status === 'recording' || status === 'paused';
  } catch {
    return false;
  }
}

export const stopDesktopRecordingForRecovery = () => stopRecordingForRecovery();
export const discardOrphanedDesktopRecording = () => cancelRecording();
