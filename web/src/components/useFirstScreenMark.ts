// Marks, once per page load, when the first screen has been painted (read by
// the start-up benchmark and the end-to-end tests).
import { useLayoutEffect } from 'react';

const MARK = 'quorvel:first-screen';

export function useFirstScreenMark(): void {
  useLayoutEffect(() => {
    if (performance.getEntriesByName(MARK).length > 0) return;
    requestAnimationFrame(() => {
      if (performance.getEntriesByName(MARK).length === 0) performance.mark(MARK);
    });
  }, []);
}
