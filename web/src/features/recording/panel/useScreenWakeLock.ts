// Keeps the screen awake while `active`, where the web view offers a screen
// wake lock. The system drops the lock whenever the page is hidden, so it is
// asked for again each time the page becomes visible while still active.
import { useEffect } from 'react';

interface WakeLockSentinelLike {
  release(): Promise<void>;
}
interface WakeLockLike {
  request(type: 'screen'): Promise<WakeLockSentinelLike>;
}

const wakeLockApi = (): WakeLockLike | null => (navigator as Navigator & { wakeLock?: WakeLockLike }).wakeLock ?? null;

export function useScreenWakeLock(active: boolean): void {
  useEffect(() => {
    const api = wakeLockApi();
    if (!active || !api) return;
    let ended = false;
    let held: WakeLockSentinelLike | null = null;
    let asking = false;
    const release = (lock: WakeLockSentinelLike) =>
      void lock.release().catch((e: unknown) => console.warn('Could not release the screen wake lock:', e));
    const acquire = () => {
      if (held || asking || document.visibilityState === 'hidden') return;
      asking = true;
      api.request('screen').then(
        (lock) => {
          asking = false;
          // The view may have gone (or the recording paused) while the request ran.
          if (ended) release(lock);
          else held = lock;
        },
        (e: unknown) => {
          asking = false;
          console.warn('Could not keep the screen awake:', e);
        },
      );
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') held = null;
      else acquire();
    };
    acquire();
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      ended = true;
      document.removeEventListener('visibilitychange', onVisibility);
      if (held) release(held);
      held = null;
    };
  }, [active]);
}
