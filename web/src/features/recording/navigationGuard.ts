// The navigation guard of a live recording. Its history-pop listener is
// installed when this module loads — before the router subscribes, so it runs
// first and can keep Back/Forward from reaching the router while a capture is
// guarded. The router's push, replace and go are wrapped by guardNavigator().
import { isCaptureGuarded, leaveCapture } from './captureGuard';

export interface GuardableNavigator {
  push(to: unknown, ...rest: unknown[]): void;
  replace(to: unknown, ...rest: unknown[]): void;
  go(delta: number): void;
}

let shownIdx: number | undefined;
let restoring = false;

export function historyIdx(state: unknown): number | undefined {
  const idx = (state as { idx?: unknown } | null)?.idx;
  return typeof idx === 'number' && Number.isFinite(idx) ? idx : undefined;
}

export function setShownHistoryIdx(idx: number | undefined): void {
  shownIdx = idx;
}

function onPopState(event: PopStateEvent): void {
  if (restoring) {
    restoring = false;
    event.stopImmediatePropagation();
    return;
  }
  const target = historyIdx(event.state);
  if (!isCaptureGuarded() || shownIdx === undefined || target === undefined || target === shownIdx) return;
  // The router would render the other page and unmount the recorder: put the
  // shown entry back, then replay the user's step once they discard.
  event.stopImmediatePropagation();
  const delta = shownIdx - target;
  restoring = true;
  window.history.go(delta);
  leaveCapture(() => window.history.go(-delta));
}

if (typeof window !== 'undefined') window.addEventListener('popstate', onPopState);

function targetPath(to: unknown): string {
  if (typeof to === 'string') return new URL(to, window.location.href).pathname;
  const pathname = (to as { pathname?: unknown } | null)?.pathname;
  return typeof pathname === 'string' && pathname !== '' ? pathname : window.location.pathname;
}

/** Wraps push/replace/go so a change of page asks the capture's owner first. */
export function guardNavigator(navigator: GuardableNavigator): () => void {
  const { push, replace, go } = navigator;
  const guarded =
    (original: (to: unknown, ...rest: unknown[]) => void) =>
    (to: unknown, ...rest: unknown[]) => {
      const run = () => original.call(navigator, to, ...rest);
      // A change of query or fragment alone keeps the recorder mounted.
      if (!isCaptureGuarded() || targetPath(to) === window.location.pathname) return run();
      leaveCapture(run);
    };
  navigator.push = guarded(push);
  navigator.replace = guarded(replace);
  navigator.go = (delta: number) => {
    const run = () => go.call(navigator, delta);
    if (delta === 0 || !isCaptureGuarded()) return run();
    leaveCapture(run);
  };
  return () => {
    navigator.push = push;
    navigator.replace = replace;
    navigator.go = go;
  };
}
