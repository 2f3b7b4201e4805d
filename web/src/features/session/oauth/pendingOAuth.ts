// The record of a provider sign-in this page started: its one-time nonce and
// start time in local storage (every window of the page sees it). A callback
// is honoured only when it carries the nonce back within ten minutes; the
// record is removed on any redemption attempt, so neither a wrong nonce nor a
// replay leaves the sign-in redeemable.
export const PENDING_OAUTH_KEY = 'qz:oauth-pending';
export const OAUTH_STATE_PARAM = 'qz_state';
export const OAUTH_PENDING_TTL_MS = 600_000;

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function localStore(): Store | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function newNonce(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Creates the nonce and writes the record; a storage failure still answers the nonce (its callback is refused). */
export function markOAuthPending(now = Date.now(), store: Store | null = localStore()): string {
  const state = newNonce();
  try {
    store?.setItem(PENDING_OAUTH_KEY, JSON.stringify({ since: now, state }));
  } catch {
    /* fails closed: the callback will find no record */
  }
  return state;
}

export function clearOAuthPending(store: Store | null = localStore()): void {
  try {
    store?.removeItem(PENDING_OAUTH_KEY);
  } catch {
    /* nothing to remove */
  }
}

/** Redeems the pending sign-in for `state`: true exactly once, for the right nonce, in time. */
export function consumeOAuthPending(
  state: string | null | undefined,
  now = Date.now(),
  store: Store | null = localStore(),
): boolean {
  let raw: string | null;
  try {
    raw = store?.getItem(PENDING_OAUTH_KEY) ?? null;
  } catch {
    return false;
  }
  clearOAuthPending(store);
  if (raw === null || !state) return false;
  let record: unknown;
  try {
    record = JSON.parse(raw);
  } catch {
    return false;
  }
  if (typeof record !== 'object' || record === null) return false;
  const { since, state: expected } = record as Record<string, unknown>;
  if (typeof expected !== 'string' || typeof since !== 'number') return false;
  if (state !== expected) return false;
  const age = now - since;
  return age >= 0 && age < OAUTH_PENDING_TTL_MS;
}

export function desktopOAuthRedirect(nonce: string): string {
  return `quorvel://auth?${OAUTH_STATE_PARAM}=${encodeURIComponent(nonce)}`;
}
