// The page's upload queues, one instance each per page load: the core's
// queue on the desktop (recordings with a path), the page's own queue for
// bytes that exist only in the page, and the banner's view over both.
import { hasDesktopShell, mobileShellPlatform } from '../../bridge';
import { captureError } from '../../lib/crashReporting';
import { makeAuthRequiredAnswer } from './answerAuthRequired';
import { CombinedUploadQueue } from './combinedQueue';
import { DesktopUploadQueueAdapter } from './desktopAdapter';
import { DesktopUploadQueue } from './desktopUploadQueue';
import { backendSessionSource } from './sessionSource';
import type { UploadQueueInterface } from './types';
import { backendUploadPort } from './webQueue/backendPort';
import { WebUploadQueue } from './webQueue/WebUploadQueue';

export function reportQueueFailure(context: string, error: unknown, details?: Record<string, unknown>) {
  console.warn(`[UploadQueue] ${context} failed:`, error);
  try {
    captureError(error, { context, ...details }, { source: 'upload' });
  } catch {
    // Reporting must never fail the queue.
  }
}

let binding: DesktopUploadQueue | null = null;
/** The binding to the core's queue commands and events (desktop only). */
export function getDesktopUploadQueue(): DesktopUploadQueue {
  binding ??= new DesktopUploadQueue(undefined, (userId) => answer(userId));
  return binding;
}
const answer = makeAuthRequiredAnswer(backendSessionSource, (userId, token) =>
  getDesktopUploadQueue().updateAuthToken(userId, token),
);

let webQueue: WebUploadQueue | null = null;
let started = false;

function startWebQueue(queue: WebUploadQueue) {
  if (started) return;
  started = true;
  void queue
    .cleanup()
    .then(() => queue.processQueue())
    .catch((error) => reportQueueFailure('startup cleanup', error));
  // Someone signing in may have entries waiting that could not go up before.
  backendSessionSource.onSignedIn(() => void queue.processQueue());
  if (hasDesktopShell() || typeof window === 'undefined') return;
  const run = (context: string) => () => void queue.processQueue().catch((e) => reportQueueFailure(context, e));
  window.addEventListener('connectivity-change', (event) => {
    if ((event as CustomEvent<{ isConnected?: boolean }>).detail?.isConnected) run('connectivity trigger')();
  });
  window.addEventListener('focus', run('focus trigger'));
  window.addEventListener('online', run('online trigger'));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') run('resume trigger')();
  });
}

/** The page's own queue on every platform, started on first access. */
export function getWebUploadQueue(): WebUploadQueue {
  webQueue ??= new WebUploadQueue({
    indexedDB: globalThis.indexedDB,
    backend: backendUploadPort,
    sessions: backendSessionSource,
    isOnline: () => typeof navigator === 'undefined' || navigator.onLine !== false,
    now: () => Date.now(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    report: reportQueueFailure,
    shouldDeferToForeground: () =>
      mobileShellPlatform() !== undefined && typeof document !== 'undefined' && document.hidden,
  });
  startWebQueue(webQueue);
  return webQueue;
}

let mainQueue: UploadQueueInterface | null = null;
/** Recordings' queue: the core's on the desktop, the page's own elsewhere. */
export function getUploadQueue(): UploadQueueInterface {
  mainQueue ??= hasDesktopShell() ? new DesktopUploadQueueAdapter(getDesktopUploadQueue) : getWebUploadQueue();
  return mainQueue;
}

let bannerQueue: UploadQueueInterface | null = null;
/** What the banner counts: on the desktop both queues, each entry acted on by its owner. */
export function getBannerUploadQueue(): UploadQueueInterface {
  bannerQueue ??= hasDesktopShell() ? new CombinedUploadQueue(getUploadQueue(), getWebUploadQueue()) : getUploadQueue();
  return bannerQueue;
}
