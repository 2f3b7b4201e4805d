// The capture guard: while a screen owns a live capture it registers an `ask`
// function, and anything that would take the user away (route changes, menu
// actions, window close, update restart, route gates) goes through
// leaveCapture(), which asks that screen first. At most one guard at a time.
import { useSyncExternalStore } from 'react';

/** Shows the owner's confirmation; calls `proceed` only when the user discards. */
export type CaptureAsk = (proceed: () => void) => void;

let current: { ask: CaptureAsk } | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

export function guardCapture(ask: CaptureAsk): () => void {
  const entry = { ask };
  current = entry;
  notify();
  return () => {
    if (current !== entry) return;
    current = null;
    notify();
  };
}

export const isCaptureGuarded = () => current !== null;

export function subscribeCapture(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Runs `proceed` now (true) or hands it to the owner's confirmation (false). */
export function leaveCapture(proceed: () => void): boolean {
  const entry = current;
  if (!entry) {
    proceed();
    return true;
  }
  entry.ask(() => {
    // Dropped first, so the navigation `proceed` starts is not asked about again.
    if (current === entry) {
      current = null;
      notify();
    }
    proceed();
  });
  return false;
}

/** Re-renders its user whenever a capture starts or ends. */
export function useCaptureActive(): boolean {
  return useSyncExternalStore(subscribeCapture, isCaptureGuarded, isCaptureGuarded);
}
