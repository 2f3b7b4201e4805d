// Connectivity: the system's online flag plus whether the backend answers. It
// probes once the page is idle, then every 30 s (each probe aborted after 5 s,
// never two at once). Two failures in a row, or the system going offline,
// make the backend unreachable; a single failure only brings the next probe
// forward to 3 s later.
export const PROBE_INTERVAL_MS = 30_000;
export const PROBE_TIMEOUT_MS = 5_000;
export const RETRY_PROBE_MS = 3_000;
export const IDLE_TIMEOUT_MS = 3_000;
export const IDLE_FALLBACK_MS = 2_000;

export interface ConnectivityState {
  isOnline: boolean;
  /** null until a probe has answered. */
  isSupabaseReachable: boolean | null;
  isConnected: boolean;
}

export interface ConnectivityDeps {
  probe: (signal: AbortSignal) => Promise<void>;
  /** Runs `work` when the page is idle; answers a cancel function. */
  whenIdle: (work: () => void) => () => void;
}

const connected = (isOnline: boolean, reachable: boolean | null) => isOnline && reachable !== false;

export class ConnectivityMonitor {
  private online: boolean;
  private reachable: boolean | null = null;
  private failures = 0;
  private probing = false;
  private inFlight: AbortController | null = null;
  private interval: ReturnType<typeof setInterval> | undefined;
  private retry: ReturnType<typeof setTimeout> | undefined;
  private cancelIdle: (() => void) | undefined;
  private generation = 0;
  private readonly listeners = new Set<(state: ConnectivityState) => void>();

  constructor(
    private readonly deps: ConnectivityDeps,
    initiallyOnline: boolean,
  ) {
    this.online = initiallyOnline;
  }

  get state(): ConnectivityState {
    return {
      isOnline: this.online,
      isSupabaseReachable: this.reachable,
      isConnected: connected(this.online, this.reachable),
    };
  }

  subscribe(listener: (state: ConnectivityState) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  start(): void {
    if (!this.online) {
      this.set(false, false);
      return;
    }
    this.cancelIdle = this.deps.whenIdle(() => {
      this.cancelIdle = undefined;
      this.startProbing();
    });
  }

  stop(): void {
    this.stopProbing();
    this.listeners.clear();
  }

  /** The system's "online" / "offline" events. */
  setOnline(online: boolean): void {
    if (online) {
      this.set(true, this.reachable);
      this.startProbing();
    } else {
      this.stopProbing();
      this.set(false, false);
    }
  }

  private startProbing(): void {
    if (this.probing) return;
    this.probing = true;
    void this.runProbe();
    this.interval = setInterval(() => void this.runProbe(), PROBE_INTERVAL_MS);
  }

  private stopProbing(): void {
    this.cancelIdle?.();
    this.cancelIdle = undefined;
    this.probing = false;
    this.generation++;
    clearInterval(this.interval);
    clearTimeout(this.retry);
    this.interval = this.retry = undefined;
    this.inFlight?.abort();
    this.inFlight = null;
    this.failures = 0;
  }

  private async runProbe(): Promise<void> {
    if (this.inFlight) return;
    const generation = this.generation;
    const controller = new AbortController();
    this.inFlight = controller;
    const timeout = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    let ok: boolean;
    try {
      await this.deps.probe(controller.signal);
      ok = true;
    } catch {
      ok = false;
    } finally {
      clearTimeout(timeout);
    }
    if (generation !== this.generation) return; // stopped meanwhile (offline)
    this.inFlight = null;
    if (ok) {
      this.failures = 0;
      this.set(this.online, true);
      return;
    }
    this.failures++;
    if (!this.online || this.failures >= 2) {
      this.set(this.online, false);
    } else if (this.retry === undefined) {
      this.retry = setTimeout(() => {
        this.retry = undefined;
        void this.runProbe();
      }, RETRY_PROBE_MS);
    }
  }

  private set(online: boolean, reachable: boolean | null): void {
    const before = this.state;
    this.online = online;
    this.reachable = reachable;
    const after = this.state;
    if (
      before.isOnline === after.isOnline &&
      before.isSupabaseReachable === after.isSupabaseReachable &&
      before.isConnected === after.isConnected
    ) {
      return;
    }
    this.listeners.forEach((l) => l(after));
  }
}

/** The browser's idle callback with a 3 s limit, or 2 s later where there is none. */
export function browserWhenIdle(work: () => void): () => void {
  const w = window as Window & {
    requestIdleCallback?: (cb: () => void, options?: { timeout: number }) => number;
    cancelIdleCallback?: (id: number) => void;
  };
  if (w.requestIdleCallback && w.cancelIdleCallback) {
    const id = w.requestIdleCallback(work, { timeout: IDLE_TIMEOUT_MS });
    return () => w.cancelIdleCallback?.(id);
  }
  const id = setTimeout(work, IDLE_FALLBACK_MS);
  return () => clearTimeout(id);
}
