// The update check and install over the shell's updater, as plain functions
// the banner drives: an offer already dismissed is not offered again, an
// error of the check stays silent, and a restart never happens while a
// recording is live (neither a screen's capture nor one the core still runs).
import { checkForUpdate, downloadAndInstallUpdate, relaunch } from '../../../bridge';
import { isCaptureGuarded, subscribeCapture } from '../captureGuard';
import { isCoreRecordingLive } from '../engine/owner';

export const CHECK_INTERVAL_MS = 3_600_000;
export const FIRST_CHECK_DELAY_MS = 5000;
export const DISMISSED_KEY = 'update-dismissed-version';
/** While the core records without a screen owning it, how often it is asked again. */
const CORE_RECHECK_MS = 5000;

export interface UpdateOffer {
  version: string;
  body: string;
}

export function dismissedVersion(): string | null {
  try {
    return localStorage.getItem(DISMISSED_KEY);
  } catch {
    return null;
  }
}

export function rememberDismissed(version: string): void {
  try {
    localStorage.setItem(DISMISSED_KEY, version);
  } catch {
    // Storage unavailable: the offer comes back at the next start.
  }
}

/** The offer to show, or null (none, dismissed before, or the check failed). */
export async function checkForUpdates(): Promise<UpdateOffer | null> {
  try {
    const offer = await checkForUpdate();
    if (!offer || offer.version === dismissedVersion()) return null;
    return { version: offer.version, body: offer.body ?? '' };
  } catch (error) {
    console.warn('[UpdateChecker] Failed to check for updates:', error);
    return null;
  }
}

/** Resolves once no capture is live on the page and the core records nothing. */
export function waitUntilNoRecording(): Promise<void> {
  return new Promise((resolve) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let done = false;
    let unsubscribe = () => {};
    const check = async () => {
      if (done || isCaptureGuarded()) return;
      if (await isCoreRecordingLive()) {
        clearTimeout(timer);
        timer = setTimeout(() => void check(), CORE_RECHECK_MS);
        return;
      }
      if (done || isCaptureGuarded()) return;
      done = true;
      clearTimeout(timer);
      unsubscribe();
      resolve();
    };
    unsubscribe = subscribeCapture(() => void check());
    void check();
  });
}

/** Downloads and installs the offered update, then restarts once no recording is live. */
export async function installAndRestart(onInstalled: () => void): Promise<'none' | 'restarting'> {
  const offer = await checkForUpdate();
  if (!offer) return 'none';
  await downloadAndInstallUpdate();
  onInstalled();
  await waitUntilNoRecording();
  await relaunch();
  return 'restarting';
}
