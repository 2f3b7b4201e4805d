// Where private mode stands: the core's status (desktop only, fresh for a
// minute, never retried) and the user's per-computer preference to
// transcribe here by default.
import { useCallback, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { PrivateModeStatus } from '../../bridge';
import { usePlatform } from '../platform';
import { privateModeCommands, type PrivateModeCommands } from './commands';

export const privateModeStatusKey = ['private-mode', 'status'] as const;
export const PREFER_ON_DEVICE_KEY = 'qz.privateMode.preferOnDevice';
const STATUS_FRESH_MS = 60_000;

export interface PrivateModeState {
  available: boolean;
  supported: boolean;
  isDesktop: boolean;
  status: PrivateModeStatus | undefined;
  isLoading: boolean;
  preferOnDevice: boolean;
  setPreferOnDevice: (value: boolean) => void;
  refreshStatus: () => Promise<void>;
}

function readPreference(): boolean {
  try {
    return window.localStorage.getItem(PREFER_ON_DEVICE_KEY) === 'true';
  } catch {
    return false;
  }
}

export function usePrivateMode(commands: PrivateModeCommands = privateModeCommands): PrivateModeState {
  const { isDesktop } = usePlatform();
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: privateModeStatusKey,
    queryFn: () => commands.getPrivateModeStatus(),
    enabled: isDesktop,
    staleTime: STATUS_FRESH_MS,
    retry: false,
  });
  const [preferOnDevice, setPreference] = useState(readPreference);

  const setPreferOnDevice = useCallback((value: boolean) => {
    try {
      window.localStorage.setItem(PREFER_ON_DEVICE_KEY, value ? 'true' : 'false');
    } catch {
      // The choice then holds for this run only.
    }
    setPreference(value);
  }, []);

  const refreshStatus = useCallback(
    () => queryClient.invalidateQueries({ queryKey: privateModeStatusKey }),
    [queryClient],
  );

  // A failed status query counts as "not supported": the page transcribes in the cloud.
  const supported = isDesktop && query.data?.supported === true;
  return {
    available: supported,
    supported,
    isDesktop,
    status: query.data,
    isLoading: isDesktop && query.isPending && query.fetchStatus !== 'idle',
    preferOnDevice,
    setPreferOnDevice,
    refreshStatus,
  };
}
