// The update banner at the bottom right. On a system where the shell cannot
// install updates it says so and offers only what it can: "Later".
import { useCallback, useEffect, useState } from 'react';
import { isShell } from '../../../bridge';
import { currentPlatform } from '../../platform';
import type { Platform } from '../../../lib/platform';
import { useCaptureActive } from '../captureGuard';
import {
  CHECK_INTERVAL_MS,
  checkForUpdates,
  FIRST_CHECK_DELAY_MS,
  installAndRestart,
  rememberDismissed,
  type UpdateOffer,
} from './updates';

type Status = 'idle' | 'checking' | 'available' | 'downloading' | 'ready' | 'error';

export const INSTALL_UNSUPPORTED_TEXT = 'Installing updates is not supported on this platform';
/** The shell of this build answers every install with INSTALL_UNSUPPORTED_TEXT. */
export const installSupported = (platform = currentPlatform()) =>
  platform === 'desktop-windows' || platform === 'desktop-macos';

const card =
  'fixed bottom-4 right-4 z-50 w-80 rounded-lg border border-border bg-card p-4 text-card-foreground shadow-lg';

export function UpdateChecker({ platform = currentPlatform() }: { platform?: Platform }) {
  const [status, setStatus] = useState<Status>('idle');
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const captureLive = useCaptureActive();
  const desktop = isShell() && platform.startsWith('desktop-');
  const canInstall = installSupported(platform);

  const check = useCallback(async () => {
    setStatus('checking');
    const found = await checkForUpdates();
    setOffer(found);
    setStatus(found ? 'available' : 'idle');
  }, []);

  useEffect(() => {
    if (!desktop) return;
    const first = setTimeout(() => void check(), FIRST_CHECK_DELAY_MS);
    const every = setInterval(() => void check(), CHECK_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [desktop, check]);

  const dismiss = () => {
    if (offer) rememberDismissed(offer.version);
    setDismissed(true);
  };

  const install = async () => {
    setStatus('downloading');
    try {
      const outcome = await installAndRestart(() => setStatus('ready'));
      if (outcome === 'none') setStatus('idle');
    } catch (error) {
      console.error('[UpdateChecker] Download/install failed:', error);
      setStatus('error');
    }
  };

  if (!desktop || dismissed || status === 'idle' || status === 'checking') return null;
  const close = (
    <button type="button" aria-label="Dismiss" className="absolute right-2 top-2 px-1 text-sm" onClick={dismiss}>
      ×
    </button>
  );

  if (status === 'available' && offer) {
    return (
      <section aria-label="Update Available" className={card}>
        {close}
        <h3 className="font-semibold">Update Available</h3>
        <p className="text-sm text-muted-foreground">v{offer.version}</p>
        {offer.body && <p className="mt-1 line-clamp-2 text-sm">{offer.body}</p>}
        {!canInstall ? (
          <p className="mt-2 text-sm">{INSTALL_UNSUPPORTED_TEXT}. Please download it from the website.</p>
        ) : (
          captureLive && <p className="mt-2 text-sm">Finish your recording first. Updating restarts the app.</p>
        )}
        <div className="mt-3 flex gap-2">
          {canInstall && (
            <button
              type="button"
              disabled={captureLive}
              onClick={() => void install()}
              className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground disabled:opacity-50"
            >
              Update Now
            </button>
          )}
          <button type="button" className="rounded-md border border-border px-3 py-1.5 text-sm" onClick={dismiss}>
            Later
          </button>
        </div>
      </section>
    );
  }
  if (status === 'downloading') {
    return (
      <section aria-label="Downloading update" className={card}>
        <p className="text-sm">Downloading update...</p>
        <div className="mt-2 h-1.5 overflow-hidden rounded bg-muted">
          <div className="h-full w-1/3 animate-bar-slide bg-primary" />
        </div>
      </section>
    );
  }
  if (status === 'ready') {
    return (
      <section aria-label="Update installed" className={card}>
        <p className="text-sm">
          {captureLive
            ? 'Update installed. Quorvel restarts when your recording ends.'
            : 'Update installed. Restarting...'}
        </p>
      </section>
    );
  }
  return (
    <section aria-label="Update failed" className={card}>
      {close}
      <h3 className="font-semibold">Update failed</h3>
      <p className="text-sm text-muted-foreground">Please try again or download from the website.</p>
      <button
        type="button"
        className="mt-3 rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
        onClick={() => void check()}
      >
        Retry
      </button>
    </section>
  );
}
