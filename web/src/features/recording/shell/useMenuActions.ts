// The page's handler of the core's "menu-action" event: navigation that asks
// a live recording first, zoom, and the close of the main window while a
// recording is live.
import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { isShell, listenTo } from '../../../bridge';
import { isCaptureGuarded, leaveCapture } from '../captureGuard';
import { closeMainWindow } from './closeMainWindow';
import { applyZoom } from './zoom';

export function handleMenuAction(id: string, navigate: (path: string) => void): void {
  switch (id) {
    case 'new-project':
    case 'import-audio':
      leaveCapture(() => navigate('/projects'));
      return;
    case 'close-window':
      if (isCaptureGuarded()) leaveCapture(() => void closeMainWindow('discard'));
      else void closeMainWindow('keep');
      return;
    case 'zoom-in':
    case 'zoom-out':
    case 'zoom-actual':
      applyZoom(id);
      return;
    default:
      return;
  }
}

export function useMenuActions(): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (!isShell()) return;
    let stop: (() => void) | undefined;
    let torn = false;
    void listenTo('menu-action', (e) => handleMenuAction(e.payload, (path) => void navigate(path))).then((fn) => {
      // Torn down before the registration completed: undo it now.
      if (torn) fn();
      else stop = fn;
    });
    return () => {
      torn = true;
      stop?.();
    };
  }, [navigate]);
}
