// The device fingerprint: on the desktop the core's machine identifier,
// cached in local storage; elsewhere (or when it cannot be read) a one-off
// "fallback_" value. Noted before a provider sign-in, consumed after it.
import { useEffect, useState } from 'react';
import { getMachineId, hasDesktopShell } from '../../bridge';

export const DEVICE_FP_KEY = 'mom_device_fp';
export const OAUTH_FP_KEY = 'mom_oauth_fingerprint';

const fallbackFingerprint = () => `fallback_${Date.now()}_${Math.random().toString(36).slice(2, 15)}`;

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export async function getDeviceFingerprint(): Promise<string> {
  try {
    if (!hasDesktopShell()) throw new Error('no desktop shell');
    const id = await getMachineId();
    try {
      storage()?.setItem(DEVICE_FP_KEY, id);
    } catch {
      /* the cache is optional */
    }
    return id;
  } catch {
    return fallbackFingerprint();
  }
}

/** Notes the fingerprint before a provider sign-in starts; never throws. */
export async function noteFingerprintForOAuth(): Promise<void> {
  try {
    const fingerprint = await getDeviceFingerprint();
    if (fingerprint) storage()?.setItem(OAUTH_FP_KEY, fingerprint);
  } catch (error) {
    console.warn('Failed to store fingerprint for OAuth:', error);
  }
}

/** The fingerprint noted for a provider sign-in (removed), else the current one. */
export async function takeDeviceFingerprintForAttribution(): Promise<string | null> {
  const store = storage();
  const noted = store?.getItem(OAUTH_FP_KEY) ?? null;
  const fingerprint = noted ?? (await getDeviceFingerprint());
  if (fingerprint) store?.removeItem(OAUTH_FP_KEY);
  return fingerprint || null;
}

export function useDeviceFingerprint(): { fingerprint: string | null; loading: boolean } {
  const [fingerprint, setFingerprint] = useState<string | null>(null);
  useEffect(() => {
    let active = true;
    void getDeviceFingerprint().then((fp) => active && setFingerprint(fp));
    return () => {
      active = false;
    };
  }, []);
  return { fingerprint, loading: fingerprint === null };
}
