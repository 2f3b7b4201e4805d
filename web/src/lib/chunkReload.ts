// Loading a screen's code with one retry: a module that failed to load as a
// chunk is tried once more after 1 s; a second failure reloads the document,
// but at most once per 10 s (session storage "chunk_reload_ts"), so a broken
// build shows its error screen instead of reloading forever.
export const CHUNK_RELOAD_KEY = 'chunk_reload_ts';
export const RETRY_DELAY_MS = 1000;
export const RELOAD_GUARD_MS = 10_000;

const CHUNK_FAILURES = [
  'failed to fetch dynamically imported module',
  'loading chunk',
  'loading css chunk',
  'dynamically imported module',
  "couldn't resolve module",
  'importing a module script failed',
];
/** The narrower set the top error boundary reacts to. */
const BOUNDARY_CHUNK_FAILURES = [
  'failed to fetch dynamically imported module',
  'loading chunk',
  'importing a module script failed',
];

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error)).toLowerCase();

export const isChunkLoadError = (error: unknown) => CHUNK_FAILURES.some((m) => messageOf(error).includes(m));
export const isBoundaryChunkError = (error: unknown) =>
  BOUNDARY_CHUNK_FAILURES.some((m) => messageOf(error).includes(m));

export interface ReloadDeps {
  now: () => number;
  wait: (ms: number) => Promise<void>;
  storage: Pick<Storage, 'getItem' | 'setItem'> | undefined;
  reload: () => void;
}

/** True when the document was (just) asked to reload: the 10 s rule allowed it. */
export function reloadOnce(deps: Pick<ReloadDeps, 'now' | 'storage' | 'reload'>): boolean {
  let last: number | undefined;
  try {
    const raw = deps.storage?.getItem(CHUNK_RELOAD_KEY);
    last = raw == null ? undefined : Number(raw);
  } catch {
    last = undefined;
  }
  const now = deps.now();
  if (last !== undefined && Number.isFinite(last) && now - last <= RELOAD_GUARD_MS) return false;
  try {
    deps.storage?.setItem(CHUNK_RELOAD_KEY, String(now));
  } catch {
    /* reload anyway */
  }
  deps.reload();
  return true;
}

export async function loadWithRetry<T>(load: () => Promise<T>, deps: ReloadDeps): Promise<T> {
  try {
    return await load();
  } catch (first) {
    if (!isChunkLoadError(first)) throw first;
  }
  await deps.wait(RETRY_DELAY_MS);
  try {
    return await load();
  } catch (second) {
    // The reload replaces the document; the load stays pending until then.
    if (reloadOnce(deps)) return new Promise<T>(() => {});
    throw second;
  }
}

export function browserReloadDeps(): ReloadDeps {
  let storage: ReloadDeps['storage'];
  try {
    storage = window.sessionStorage;
  } catch {
    storage = undefined;
  }
  return {
    now: () => Date.now(),
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    storage,
    reload: () => window.location.reload(),
  };
}
