// @vitest-environment node
// One channel per topic, shared by its listeners, removed only after the
// grace window once nobody listens.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChangePayload } from './realtimeChannel';
import { resetRealtimeChannelsForTests, subscribeToPostgresChanges, TEARDOWN_GRACE_MS } from './realtimeChannel';

function fakeHost() {
  const channels: { topic: string; bindings: unknown[]; emit: (p: ChangePayload) => void; subscribed: number }[] = [];
  const removed: string[] = [];
  const host = {
    channel: vi.fn((topic: string) => {
      const record = { topic, bindings: [] as unknown[], emit: (_p: ChangePayload) => {}, subscribed: 0 };
      channels.push(record);
      const channel = {
        topic,
        on(_type: string, filter: unknown, callback: (p: ChangePayload) => void) {
          record.bindings.push(filter);
          record.emit = callback;
          return channel;
        },
        subscribe() {
          record.subscribed += 1;
          return channel;
        },
      };
      return channel;
    }),
    removeChannel: vi.fn(async (channel: { topic: string }) => {
      removed.push(channel.topic);
      return 'ok' as const;
    }),
  };
  return { host: host as unknown as Parameters<typeof subscribeToPostgresChanges>[3], channels, removed };
}

const FILTER = { event: '*', schema: 'public', table: 'projects', filter: 'user_id=eq.u1' } as const;
const change = { eventType: 'INSERT', new: { id: 'p1' }, old: {} } as unknown as ChangePayload;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  resetRealtimeChannelsForTests();
  vi.useRealTimers();
});

describe('subscribeToPostgresChanges', () => {
  it('two subscribers of a topic share one channel with one binding', () => {
    const { host, channels, removed } = fakeHost();
    const a = vi.fn();
    const b = vi.fn();
    const stopA = subscribeToPostgresChanges('t', FILTER, a, host);
    subscribeToPostgresChanges('t', FILTER, b, host);
    expect(channels).toHaveLength(1);
    expect(channels[0]?.bindings).toEqual([FILTER]);
    expect(channels[0]?.subscribed).toBe(1);
    channels[0]?.emit(change);
    expect(a).toHaveBeenCalledWith(change);
    expect(b).toHaveBeenCalledWith(change);
    stopA();
    vi.advanceTimersByTime(TEARDOWN_GRACE_MS * 2);
    expect(removed).toEqual([]);
    channels[0]?.emit(change);
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(2);
  });

  it('re-subscribing within the grace window reuses the channel and never removes it', () => {
    const { host, channels, removed } = fakeHost();
    const stop = subscribeToPostgresChanges('t', FILTER, vi.fn(), host);
    stop();
    vi.advanceTimersByTime(TEARDOWN_GRACE_MS - 1);
    const again = vi.fn();
    subscribeToPostgresChanges('t', FILTER, again, host);
    vi.advanceTimersByTime(TEARDOWN_GRACE_MS * 2);
    expect(channels).toHaveLength(1);
    expect(removed).toEqual([]);
    channels[0]?.emit(change);
    expect(again).toHaveBeenCalledOnce();
  });

  it('the last unsubscribe removes the channel after the grace window; a later subscriber gets a new one', () => {
    const { host, channels, removed } = fakeHost();
    const stop = subscribeToPostgresChanges('t', FILTER, vi.fn(), host);
    stop();
    stop(); // a second call is harmless
    vi.advanceTimersByTime(TEARDOWN_GRACE_MS - 1);
    expect(removed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(removed).toEqual(['t']);
    subscribeToPostgresChanges('t', FILTER, vi.fn(), host);
    expect(channels).toHaveLength(2);
  });

  it('a listener may unsubscribe another while being notified', () => {
    const { host, channels } = fakeHost();
    const second = vi.fn();
    let stopSecond = () => {};
    subscribeToPostgresChanges('t', FILTER, () => stopSecond(), host);
    stopSecond = subscribeToPostgresChanges('t', FILTER, second, host);
    channels[0]?.emit(change);
    expect(second).toHaveBeenCalledOnce();
    channels[0]?.emit(change);
    expect(second).toHaveBeenCalledOnce();
  });
});
