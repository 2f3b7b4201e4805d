// The bar shown while the page is not connected, below the maintenance
// banner. It publishes its height as --offline-banner-height so the layout's
// header moves down instead of being covered.
import { useLayoutEffect, useRef } from 'react';
import { useConnectivityContext } from './ConnectivityProvider';

const HEIGHT_VAR = '--offline-banner-height';

export function OfflineBanner() {
  const { isConnected } = useConnectivityContext();
  const bar = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const root = document.documentElement.style;
    if (isConnected) {
      root.setProperty(HEIGHT_VAR, '0px');
      return;
    }
    root.setProperty(HEIGHT_VAR, '40px');
    const el = bar.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const height = el.getBoundingClientRect().height;
      if (height > 0) root.setProperty(HEIGHT_VAR, `${Math.round(height)}px`);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [isConnected]);

  if (isConnected) return null;
  return (
    <div
      ref={bar}
      role="status"
      data-testid="offline-banner"
      className="fixed inset-x-0 z-50 bg-warning px-4 py-2 text-center text-sm font-medium text-warning-foreground"
      style={{ top: 'var(--maintenance-banner-height, 0px)' }}
    >
      You&apos;re offline. Changes will sync when your connection is restored.
    </div>
  );
}
