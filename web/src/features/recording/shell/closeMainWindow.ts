// Closing the main window from the page: a confirmed discard cancels the live
// recording, otherwise it is kept for the recovery offer; then the window
// closes (the core keeps a still-live recording for recovery in any case).
import { cancelRecording, closeMainWindow as closeWindowCommand, stopRecordingForRecovery } from '../engine/commands';
import { isCoreRecordingLive } from '../engine/owner';

export async function closeMainWindow(mode: 'discard' | 'keep'): Promise<void> {
  try {
    if (mode === 'discard') await cancelRecording();
    // Asks the core, not only the page: after a reload no screen owns the recording.
    else if (await isCoreRecordingLive()) await stopRecordingForRecovery();
  } catch (error) {
    console.error('Could not end the recording before closing the window:', error);
  }
  await closeWindowCommand();
}
