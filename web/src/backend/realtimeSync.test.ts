// @vitest-environment node
// Change sync: topics and filters, invalidations on every change, at most one
// toast per interval, and none for rows this computer wrote itself.
import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { LocalWrites, LOCAL_WRITE_WINDOW_MS } from './localWrites';
import { queryKeys } from './queryKeys';
import type { ChangeListener, ChangePayload, PostgresChangesFilter } from './realtimeChannel';
import { changeToastText, startRealtimeSync, TOAST_DURATION_MS, TOAST_INTERVAL_MS } from './realtimeSync';

function harness(table: 'meetings' | 'projects', filterValue?: string) {
  let now = 100_000;
  const clock = () => now;
  const writes = new LocalWrites(clock);
  const subscribed: { topic: string; filter: PostgresChangesFilter }[] = [];
  let listener: ChangeListener = () => {};
  const unsubscribe = vi.fn();
  const invalidateQueries = vi.fn(async () => {});
  const toast = vi.fn();
  const stop = startRealtimeSync(table, 'u1', filterValue, {
    queryClient: { invalidateQueries },
    toast,
    now: clock,
    localWrites: writes,
    subscribe: (topic, filter, l) => {
      subscribed.push({ topic, filter });
      listener = l;
      return unsubscribe;
    },
  });
  const emit = (eventType: string, id = 'row', after = 0) => {
    now += after;
    const row = { id };
    listener({
      eventType,
      new: eventType === 'DELETE' ? {} : row,
      old: eventType === 'DELETE' ? row : {},
    } as unknown as ChangePayload);
  };
  return {
    subscribed,
    emit,
    invalidateQueries,
    toast,
    stop,
    unsubscribe,
    writes,
    advance: (ms: number) => (now += ms),
  };
}

describe('startRealtimeSync', () => {
  it.each([
    { table: 'projects' as const, value: undefined, topic: 'realtime-projects-u1', filter: 'user_id=eq.u1' },
    { table: 'meetings' as const, value: 'p9', topic: 'realtime-meetings-p9', filter: 'project_id=eq.p9' },
    { table: 'meetings' as const, value: undefined, topic: 'realtime-meetings-u1', filter: 'user_id=eq.u1' },
  ])('$table with $value: $topic', ({ table, value, topic, filter }) => {
    const h = harness(table, value);
    expect(h.subscribed).toEqual([{ topic, filter: { event: '*', schema: 'public', table, filter } }]);
    h.stop();
    expect(h.unsubscribe).toHaveBeenCalledOnce();
  });

  it('three changes within the interval invalidate three times and toast once', () => {
    const h = harness('meetings', 'p9');
    h.emit('INSERT', 'm1');
    h.emit('UPDATE', 'm1', 1000);
    h.emit('DELETE', 'm2', 1000);
    const keys = h.invalidateQueries.mock.calls.map((c) => (c as unknown as [{ queryKey: unknown }])[0].queryKey);
    expect(keys).toEqual([
      queryKeys.meetings.all,
      queryKeys.meetings.byProject('p9'),
      queryKeys.meetings.all,
      queryKeys.meetings.byProject('p9'),
      queryKeys.meetings.all,
      queryKeys.meetings.byProject('p9'),
    ]);
    expect(h.toast.mock.calls).toEqual([['A meeting was added on another device.', { duration: TOAST_DURATION_MS }]]);
    h.emit('UPDATE', 'm3', TOAST_INTERVAL_MS);
    expect(h.toast).toHaveBeenLastCalledWith('A meeting was updated on another device.', {
      duration: TOAST_DURATION_MS,
    });
  });

  it('one change refetches the shown project list once, not once per matching key', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const fetches: string[] = [];
    let release: () => void = () => {};
    const queryFn = vi.fn(() => {
      fetches.push('list');
      // The first load answers at once; a refetch stays open until released.
      if (fetches.length === 1) return Promise.resolve(['m1']);
      return new Promise<string[]>((resolve) => (release = () => resolve(['m1', 'm2'])));
    });
    const observer = new QueryObserver(client, { queryKey: queryKeys.meetings.byProject('p9'), queryFn });
    const stopObserving = observer.subscribe(() => {});
    await vi.waitFor(() => expect(observer.getCurrentResult().data).toEqual(['m1']));
    let listener: ChangeListener = () => {};
    startRealtimeSync('meetings', 'u1', 'p9', {
      queryClient: client,
      toast: () => {},
      subscribe: (_topic, _filter, l) => {
        listener = l;
        return () => {};
      },
    });
    listener({ eventType: 'INSERT', new: { id: 'm2' }, old: {} } as unknown as ChangePayload);
    release();
    await vi.waitFor(() => expect(observer.getCurrentResult().data).toEqual(['m1', 'm2']));
    expect(queryFn).toHaveBeenCalledTimes(2);
    stopObserving();
    client.clear();
  });

  it('a row written here keeps its invalidation but gets no toast, and does not use up the interval', () => {
    const h = harness('projects');
    h.writes.note('projects', 'mine');
    h.emit('INSERT', 'mine', 10);
    expect(h.invalidateQueries).toHaveBeenCalledWith({ queryKey: queryKeys.projects.all });
    expect(h.toast).not.toHaveBeenCalled();
    h.emit('UPDATE', 'theirs', 10);
    expect(h.toast).toHaveBeenCalledWith('A project was updated on another device.', { duration: TOAST_DURATION_MS });
  });

  it('a write here stops counting as one after the window', () => {
    const h = harness('meetings', 'p9');
    h.writes.note('meetings', 'm1');
    h.emit('UPDATE', 'm1', LOCAL_WRITE_WINDOW_MS + 1);
    expect(h.toast).toHaveBeenCalledOnce();
  });

  it.each([
    { table: 'meetings' as const, event: 'INSERT', want: 'A meeting was added on another device.' },
    { table: 'meetings' as const, event: 'DELETE', want: 'A meeting was removed on another device.' },
    { table: 'projects' as const, event: 'UPDATE', want: 'A project was updated on another device.' },
    { table: 'projects' as const, event: 'TRUNCATE', want: 'A project was removed on another device.' },
  ])('toast text for $table $event', ({ table, event, want }) => {
    expect(changeToastText(table, event)).toBe(want);
  });
});
