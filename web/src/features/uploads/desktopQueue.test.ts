// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { Event } from '../../bridge';
import { makeAuthRequiredAnswer } from './answerAuthRequired';
import { CombinedUploadQueue } from './combinedQueue';
import { DesktopUploadQueueAdapter } from './desktopAdapter';
import { DesktopUploadQueue, type DesktopQueueBridge, type UploadEntry } from './desktopUploadQueue';
import type { UploadQueueInterface } from './types';

type Handler = (event: Event<unknown>) => void;

function fakeCore(failing: Record<string, number> = {}) {
  const handlers = new Map<string, Handler>();
  const listens: string[] = [];
  const stopped: string[] = [];
  const entries: UploadEntry[] = [];
  const core = {
    listenTo: vi.fn(async (name: string, handler: Handler) => {
      listens.push(name);
      if ((failing[name] ?? 0) > 0) {
        failing[name]! -= 1;
        throw new Error(`listen ${name} failed`);
      }
      handlers.set(name, handler);
      return () => {
        stopped.push(name);
        handlers.delete(name);
      };
    }),
    enqueueUpload: vi.fn(async () => 'entry-1'),
    retryUpload: vi.fn(async () => null),
    cancelUpload: vi.fn(async () => null),
    getUploadQueueStats: vi.fn(async (userId?: string | null) =>
      userId === 'a'
        ? { pending: 1, uploading: 0, failed: 1, synced: 0, total: 2 }
        : { pending: 5, uploading: 5, failed: 5, synced: 5, total: 20 },
    ),
    getUploadQueueEntries: vi.fn(async () => entries),
    updateUploadAuthToken: vi.fn(async () => null),
    clearUploadAuthTokens: vi.fn(async () => null),
    checkMomIdempotency: vi.fn(async () => false),
    recordMomTriggered: vi.fn(async () => null),
  };
  const emit = (name: string, payload: unknown) =>
    handlers.get(name)?.({ event: name, id: 1, payload } as Event<unknown>);
  return { core, bridge: core as unknown as DesktopQueueBridge, handlers, listens, stopped, entries, emit };
}

const entry = (id: string, meetingId: string, status: UploadEntry['status'] = 'failed'): UploadEntry => ({
  id,
  meetingId,
  projectId: 'p',
  userId: 'a',
  filePath: `/r/${id}.ogg`,
  fileName: `a/${meetingId}.ogg`,
  fileSizeBytes: 1,
  mimeType: 'audio/ogg',
  status,
  retryCount: 5,
  maxRetries: 5,
  errorMessage: 'HTTP error: 500',
  errorCategory: 'retriable',
  nextRetryAt: null,
  createdAt: '',
  updatedAt: '',
  completedAt: null,
});

describe('core queue binding', () => {
  it('sets initialized only once all three subscriptions are made, and retries the set after a failure', async () => {
    const f = fakeCore({ 'upload:auth-required': 1 });
    const timers: Array<{ run: () => void; ms: number }> = [];
    const queue = new DesktopUploadQueue(
      f.bridge,
      async () => {},
      (run, ms) => {
        timers.push({ run, ms });
        return 0 as unknown as ReturnType<typeof setTimeout>;
      },
    );
    await expect(queue.initialize()).rejects.toThrow('listen upload:auth-required failed');
    expect(queue.isInitialized).toBe(false);
    expect(f.stopped.sort()).toEqual(['upload:progress', 'upload:stats']);
    expect(timers.map((t) => t.ms)).toEqual([500]);
    timers[0]!.run();
    await vi.waitFor(() => expect(queue.isInitialized).toBe(true));
    expect([...f.handlers.keys()].sort()).toEqual(['upload:auth-required', 'upload:progress', 'upload:stats']);
    await queue.initialize();
    expect(f.listens).toHaveLength(6);
  });

  it('passes events to listeners, swallowing a listener fault, and answers auth-required', async () => {
    const f = fakeCore();
    const answer = vi.fn(async () => {});
    const queue = new DesktopUploadQueue(f.bridge, answer);
    await queue.initialize();
    const stats: unknown[] = [];
    queue.onStatsChange(() => {
      throw new Error('fault');
    });
    const stop = queue.onStatsChange((s) => stats.push(s));
    f.emit('upload:stats', { stats: { pending: 1 } });
    stop();
    f.emit('upload:stats', { stats: { pending: 2 } });
    expect(stats).toEqual([{ pending: 1 }]);
    const asked: string[] = [];
    queue.onAuthRequired((u) => asked.push(u));
    f.emit('upload:auth-required', 'user-a');
    expect(answer).toHaveBeenCalledWith('user-a');
    expect(asked).toEqual(['user-a']);
    queue.dispose();
    expect(queue.isInitialized).toBe(false);
    expect(f.handlers.size).toBe(0);
  });

  it('leaves undefined filters out of the argument object', async () => {
    const f = fakeCore();
    const queue = new DesktopUploadQueue(f.bridge);
    await queue.getEntries(undefined, 'failed');
    await queue.getEntries();
    expect(f.core.getUploadQueueEntries.mock.calls).toEqual([[{ status: 'failed' }], [{}]]);
  });
});

describe('auth-required answer', () => {
  it.each([
    ['the asked user is signed in', { userId: 'a', accessToken: 'tok-a' }, [['a', 'tok-a']]],
    ['another user is signed in', { userId: 'b', accessToken: 'tok-b' }, []],
    ['nobody is signed in', null, []],
  ])('%s', async (_name, session, sent) => {
    const update = vi.fn(async () => null);
    await makeAuthRequiredAnswer({ current: async () => session, onSignedIn: () => () => {} }, update)('a');
    expect(update.mock.calls).toEqual(sent);
  });

  it('only warns when the session cannot be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const answer = makeAuthRequiredAnswer(
      { current: () => Promise.reject(new Error('x')), onSignedIn: () => () => {} },
      vi.fn(),
    );
    await expect(answer('a')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[UploadQueue] Could not answer auth-required:', expect.any(Error));
  });
});

describe('desktop adapter', () => {
  const params = {
    meetingId: 'm',
    projectId: 'p',
    userId: 'a',
    fileName: 'a/m.ogg',
    filePath: '/r/x.ogg',
    authToken: 't',
  };

  it.each([
    ['filePath', { ...params, filePath: undefined }],
    ['authToken', { ...params, authToken: '' }],
  ])('enqueue without %s fails before any command', async (missing, p) => {
    const f = fakeCore();
    const adapter = new DesktopUploadQueueAdapter(() => new DesktopUploadQueue(f.bridge));
    const { filePath, authToken, ...rest } = p;
    await expect(
      adapter.enqueue({ ...rest, ...(filePath ? { filePath } : {}), ...(authToken ? { authToken } : {}) }),
    ).rejects.toThrow(missing);
    expect(f.core.enqueueUpload).not.toHaveBeenCalled();
  });

  it('enqueues with the default media type and never a blob', async () => {
    const f = fakeCore();
    const adapter = new DesktopUploadQueueAdapter(() => new DesktopUploadQueue(f.bridge));
    await adapter.enqueue({ ...params, blob: new Blob(['x']), displayName: '2026-01-01 Sync' });
    expect(f.core.enqueueUpload).toHaveBeenCalledWith({
      meetingId: 'm',
      projectId: 'p',
      userId: 'a',
      filePath: '/r/x.ogg',
      fileName: 'a/m.ogg',
      mimeType: 'audio/wav',
      authToken: 't',
      displayName: '2026-01-01 Sync',
    });
  });

  it('re-reads the user’s own counts on every stats event, never the event’s', async () => {
    const f = fakeCore();
    const adapter = new DesktopUploadQueueAdapter(() => new DesktopUploadQueue(f.bridge));
    const seen: unknown[] = [];
    const stop = adapter.onChange((s) => seen.push(s), 'a');
    await vi.waitFor(() => expect(f.handlers.has('upload:stats')).toBe(true));
    f.emit('upload:stats', { stats: { pending: 9, uploading: 9, failed: 9, synced: 9, total: 36 } });
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    expect(seen[0]).toMatchObject({ pending: 1, failed: 1 });
    stop();
    f.emit('upload:stats', { stats: {} });
    await Promise.resolve();
    expect(seen).toHaveLength(1);
  });

  it('cancels every entry of the meetings, of any status; an empty list makes no call', async () => {
    const f = fakeCore();
    f.entries.push(entry('1', 'm1'), entry('2', 'm2', 'synced'), entry('3', 'm1', 'cancelled'));
    const adapter = new DesktopUploadQueueAdapter(() => new DesktopUploadQueue(f.bridge));
    expect(await adapter.cancelForMeetings([])).toBe(0);
    expect(f.core.getUploadQueueEntries).not.toHaveBeenCalled();
    expect(await adapter.cancelForMeetings(['m1'])).toBe(2);
    expect(f.core.cancelUpload.mock.calls).toEqual([['1'], ['3']]);
  });
});

describe('banner view over both queues', () => {
  const fakeQueue = (
    failed: string[],
    stats = { pending: 1, uploading: 0, failed: failed.length, total: 1 + failed.length },
  ) =>
    ({
      enqueue: vi.fn(),
      getStats: vi.fn(async () => stats),
      getFailedEntries: vi.fn(async () =>
        failed.map((id) => ({ id, meetingId: 'm', fileName: 'f', errorMessage: null })),
      ),
      retry: vi.fn(async () => {}),
      cancel: vi.fn(async () => {}),
      onChange: vi.fn(() => () => {}),
      cancelForMeetings: vi.fn(async () => 1),
    }) satisfies UploadQueueInterface;

  it('adds the counts and sends retry and dismiss to the queue that owns the entry', async () => {
    const core = fakeQueue(['core-1']);
    const page = fakeQueue(['upload_1_x']);
    const both = new CombinedUploadQueue(core, page);
    expect(await both.getStats('a')).toEqual({ pending: 2, uploading: 0, failed: 2, total: 4 });
    expect((await both.getFailedEntries('a')).map((e) => e.id)).toEqual(['core-1', 'upload_1_x']);
    await both.retry('upload_1_x');
    await both.cancel('core-1');
    expect(page.retry).toHaveBeenCalledWith('upload_1_x');
    expect(core.retry).not.toHaveBeenCalled();
    expect(core.cancel).toHaveBeenCalledWith('core-1');
    expect(page.cancel).not.toHaveBeenCalled();
    expect(await both.cancelForMeetings(['m'])).toBe(2);
  });
});
