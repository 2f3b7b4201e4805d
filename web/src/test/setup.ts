// Vitest setup for the jsdom suites: Testing Library's clean-up after every
// test; jsdom has no scrolling. (Pure suites run in plain Node.)
import { afterEach } from 'vitest';

if (typeof window !== 'undefined') {
  window.scrollTo = () => {};
  const { cleanup, configure } = await import('@testing-library/react');
  // Waits are bounded by conditions, not time; the bound only has to hold on
  // a loaded two-core machine.
  configure({ asyncUtilTimeout: 15_000 });
  afterEach(() => cleanup());
}

// Node 20 has no WebSocket; the backend client's realtime part needs one the
// moment the client is created (the browser and jsdom have their own).
if (typeof globalThis.WebSocket === 'undefined') {
  const { WebSocket } = await import('ws');
  (globalThis as { WebSocket?: unknown }).WebSocket = WebSocket;
}
