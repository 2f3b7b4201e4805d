// Owns the page's one connectivity monitor: follows the system's online and
// offline events and announces every state (and the first one, at mount) as
// the window event "connectivity-change" for code outside the components.
import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { probeSystemSettings } from '../system-settings';
import { browserWhenIdle, ConnectivityMonitor, type ConnectivityDeps, type ConnectivityState } from './model';

export const CONNECTIVITY_EVENT = 'connectivity-change';

const ConnectivityContext = createContext<ConnectivityState | null>(null);

const defaultDeps: ConnectivityDeps = { probe: probeSystemSettings, whenIdle: browserWhenIdle };

export function ConnectivityProvider({
  children,
  deps = defaultDeps,
}: {
  children: ReactNode;
  deps?: ConnectivityDeps;
}) {
  const [monitor] = useState(() => new ConnectivityMonitor(deps, navigator.onLine));
  const [state, setState] = useState(monitor.state);

  useEffect(() => {
    const publish = (next: ConnectivityState) => {
      setState(next);
      window.dispatchEvent(new CustomEvent(CONNECTIVITY_EVENT, { detail: next }));
    };
    const unsubscribe = monitor.subscribe(publish);
    const online = () => monitor.setOnline(true);
    const offline = () => monitor.setOnline(false);
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    publish(monitor.state);
    monitor.start();
    return () => {
      unsubscribe();
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
      monitor.stop();
    };
  }, [monitor]);

  return <ConnectivityContext.Provider value={state}>{children}</ConnectivityContext.Provider>;
}

export function useConnectivityContext(): ConnectivityState {
  const value = useContext(ConnectivityContext);
  if (!value) throw new Error('useConnectivityContext must be used within a ConnectivityProvider');
  return value;
}

export const useConnectivity = useConnectivityContext;
