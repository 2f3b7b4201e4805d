// The platform of this page load, computed once.
import { createContext, useContext, useState, type ReactNode } from 'react';
import { platformState, type PlatformState } from '../../lib/platform';
import { currentPlatform } from './currentPlatform';

const PlatformContext = createContext<PlatformState | null>(null);

export function PlatformProvider({ children }: { children: ReactNode }) {
  const [state] = useState(() => platformState(currentPlatform()));
  return <PlatformContext.Provider value={state}>{children}</PlatformContext.Provider>;
}

export function usePlatform(): PlatformState {
  const value = useContext(PlatformContext);
  if (!value) throw new Error('usePlatform must be used within a PlatformProvider');
  return value;
}
