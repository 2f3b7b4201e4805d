// Pure decisions of the recording flow: what happens to a live recording when
// its panel goes away, the name of the length cap in the stop notice, and the
// "Restored m:ss" text of a recovery.
import { isLiveStatus, type RecordingStatus } from '../types';

export type TeardownMode = 'discard' | 'preserve';

/** How a panel's unmount ends its engine's recording: keep it, cancel it, or nothing to end. */
export function teardownAction(
  mode: TeardownMode | undefined,
  status: RecordingStatus,
  canPreserve: boolean,
): 'preserve' | 'cancel' | 'none' {
  if (!isLiveStatus(status)) return 'none';
  return (mode ?? 'preserve') === 'preserve' && canPreserve ? 'preserve' : 'cancel';
}

/** "4 hours", "1 hour", "90 minutes" … for the notice at the cap. */
export function capLabel(capSeconds: number): string {
  const minutes = Math.round(capSeconds / 60);
  if (minutes < 60) return `${minutes} minutes`;
  return `${Math.round(minutes / 60)} hour${minutes >= 120 ? 's' : ''}`;
}

export function restoredText(seconds: number): string {
  const total = Math.max(0, Math.floor(seconds));
  return `Restored ${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')} of audio`;
}
