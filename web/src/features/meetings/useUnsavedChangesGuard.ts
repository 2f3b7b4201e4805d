// Asks before the window is closed or reloaded while the page holds unsaved edits.
import { useEffect } from 'react';

export const UNSAVED_CHANGES_TEXT = 'You have unsaved changes. Are you sure you want to leave?';

export function useUnsavedChangesGuard(unsaved: boolean): void {
  useEffect(() => {
    if (!unsaved) return;
    const ask = (e: BeforeUnloadEvent) => {
      e.preventDefault();
      e.returnValue = UNSAVED_CHANGES_TEXT;
      return UNSAVED_CHANGES_TEXT;
    };
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [unsaved]);
}
