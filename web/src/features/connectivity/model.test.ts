// @vitest-environment node
// The connectivity machine with fake timers: idle start, probe cadence,
// the two-failure rule, the extra probe, the 5 s abort and offline/online.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ConnectivityMonitor,
  PROBE_INTERVAL_MS,
  PROBE_TIMEOUT_MS,
  RETRY_PROBE_MS,
  type ConnectivityState,
} from './model';

type Answer = 'ok' | 'fail' | 'hang';

function setup(answers: Answer[], online = true) {
  const probes: AbortSignal[] = [];
  let idle: (() => void) | undefined;
  const probe = vi.fn((signal: AbortSignal) => {
    probes.push(signal);
    const answer = answers.shift() ?? 'ok';
    if (answer === 'ok') return Promise.resolve();
    if (answer === 'fail') return Promise.reject(new Error('unreachable'));
    return new Promise<void>((_, reject) => signal.addEventListener('abort', () => reject(new Error('aborted'))));
  });
  const monitor = new ConnectivityMonitor({ probe, whenIdle: (w) => ((idle = w), () => (idle = undefined)) }, online);
  const states: ConnectivityState[] = [];
  monitor.subscribe((s) => states.push(s));
  monitor.start();
  return { monitor, probe, probes, states, runIdle: () => idle?.() };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('ConnectivityMonitor', () => {
  it('starts with no answer and probes only once the page is idle', async () => {
    const t = setup(['ok']);
    expect(t.monitor.state).toEqual({ isOnline: true, isSupabaseReachable: null, isConnected: true });
    expect(t.probe).not.toHaveBeenCalled();
    t.runIdle();
    await flush();
    expect(t.monitor.state.isSupabaseReachable).toBe(true);
  });

  it('is unreachable at once when the system starts offline, without probing', () => {
    const t = setup([], false);
    t.runIdle();
    expect(t.monitor.state).toEqual({ isOnline: false, isSupabaseReachable: false, isConnected: false });
    expect(t.probe).not.toHaveBeenCalled();
  });

  it('probes every 30 s and never two at once', async () => {
    const t = setup(['ok', 'hang', 'ok']);
    t.runIdle();
    await flush();
    await vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS);
    expect(t.probe).toHaveBeenCalledTimes(2);
    // The hanging probe is aborted after 5 s; no second probe started meanwhile.
    await vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS - 1);
    expect(t.probes[1]?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.probes[1]?.aborted).toBe(true);
  });

  it('keeps the banner away after one failure, brings the next probe to 3 s, and goes unreachable after two', async () => {
    const t = setup(['ok', 'fail', 'fail']);
    t.runIdle();
    await flush();
    await vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS);
    expect(t.monitor.state.isConnected).toBe(true);
    await vi.advanceTimersByTimeAsync(RETRY_PROBE_MS - 1);
    expect(t.probe).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.probe).toHaveBeenCalledTimes(3);
    expect(t.monitor.state).toEqual({ isOnline: true, isSupabaseReachable: false, isConnected: false });
  });

  it('recovers on the next successful probe and clears the failure count', async () => {
    const t = setup(['fail', 'fail', 'ok', 'fail', 'ok']);
    t.runIdle();
    await vi.advanceTimersByTimeAsync(RETRY_PROBE_MS);
    expect(t.monitor.state.isConnected).toBe(false);
    await vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS);
    expect(t.monitor.state.isConnected).toBe(true);
    // One failure after a success is again only one.
    await vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS);
    expect(t.monitor.state.isConnected).toBe(true);
  });

  it('goes offline at once on the system event, stops probing, and starts again when online', async () => {
    const t = setup(['ok', 'ok']);
    t.runIdle();
    await flush();
    t.monitor.setOnline(false);
    expect(t.monitor.state).toEqual({ isOnline: false, isSupabaseReachable: false, isConnected: false });
    await vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS * 3);
    expect(t.probe).toHaveBeenCalledTimes(1);
    t.monitor.setOnline(true);
    await flush();
    expect(t.probe).toHaveBeenCalledTimes(2);
    expect(t.monitor.state.isConnected).toBe(true);
    // Back online, the backend counts as unreachable until the probe answers.
    expect(t.states.map((s) => [s.isOnline, s.isConnected])).toEqual([
      [true, true],
      [false, false],
      [true, false],
      [true, true],
    ]);
  });

  it('ignores the answer of a probe that was running when the system went offline', async () => {
    const t = setup(['hang']);
    t.runIdle();
    t.monitor.setOnline(false);
    await vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS);
    expect(t.monitor.state.isSupabaseReachable).toBe(false);
    expect(t.probes[0]?.aborted).toBe(true);
  });
});
