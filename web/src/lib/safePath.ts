// Return paths after sign-in: only a path inside this application is ever
// remembered or followed, never another origin, a scheme, or the sign-in and
// access-denied screens themselves. Storage failures are skipped silently.
export const INTENDED_PATH_KEY = 'qz_intended_path';

const BASE = 'https://internal.invalid';
const REFUSED_TARGETS = ['/auth', '/access-denied'];

export function isSafeInternalPath(value: unknown): value is string {
  if (typeof value !== 'string' || value.length === 0) return false;
  // Control characters, space and DEL.
  for (let i = 0; i < value.length; i++) {
    const c = value.charCodeAt(i);
    if (c <= 0x20 || c === 0x7f) return false;
  }
  if (!value.startsWith('/') || value.startsWith('//') || value.startsWith('/\\')) return false;
  for (const target of REFUSED_TARGETS) {
    if (value === target || value.startsWith(`${target}?`)) return false;
  }
  try {
    return new URL(value, BASE).origin === BASE;
  } catch {
    return false;
  }
}

type SessionStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function sessionStore(): SessionStore | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

export function rememberIntendedPath(path: string, store: SessionStore | undefined = sessionStore()): void {
  if (!isSafeInternalPath(path)) return;
  try {
    store?.setItem(INTENDED_PATH_KEY, path);
  } catch {
    /* storage unavailable: nothing remembered */
  }
}

export function consumeIntendedPath(store: SessionStore | undefined = sessionStore()): string | undefined {
  try {
    const value = store?.getItem(INTENDED_PATH_KEY) ?? null;
    store?.removeItem(INTENDED_PATH_KEY);
    return isSafeInternalPath(value) ? value : undefined;
  } catch {
    return undefined;
  }
}
