// Vitest setup for the jsdom suites: Testing Library's clean-up after every
// test; jsdom has no scrolling. (Pure suites run in plain Node.)
import { afterEach } from 'vitest';

if (typeof window !== 'undefined') {
  window.scrollTo = () => {};
  const { cleanup } = await import('@testing-library/react');
  afterEach(() => cleanup());
}
