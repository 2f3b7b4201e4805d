// @vitest-environment node
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { UploadBackend } from './backendPort';
import { DB_NAME, STORE_NAME } from './db';
import { INTERRUPTED, MEETING_GONE, NOT_ALLOWED, WAITING_FOR_NETWORK } from './entry';
import { WebUploadQueue } from './WebUploadQueue';

Object.assign(globalThis, { IDBKeyRange });

const ALICE = 'user-a';
const BOB = 'user-b';

function fakeBackend() {
  const objects = new Map<string, Uint8Array>();
  const meetings = new Map<string, string | null>([
    ['m1', null],
    ['m2', null],
  ]);
  const backend = {
    objects,
    meetings,
    validate: vi.fn<UploadBackend['validateUpload']>(async () => ({ allowed: true })),
    upload: vi.fn<UploadBackend['uploadObject']>(async (key, bytes) => {
      if (objects.has(key)) throw new Error('The resource already exists');
      objects.set(key, new Uint8Array(bytes));
    }),
  };
  const port: UploadBackend = {
    validateUpload: (body) => backend.validate(body),
    objectExists: async (userId, name) => objects.has(`${userId}/${name}`),
    uploadObject: (key, bytes, type) => backend.upload(key, bytes, type),
    removeObject: async (key) => {
      objects.delete(key);
    },
    setMeetingSyncStatus: async (id, status) => {
      if (!meetings.has(id)) return 0;
      meetings.set(id, status);
      return 1;
    },
  };
  return { backend, port };
}

function setup(options: { user?: string | null; online?: boolean } = {}) {
  const idb = new IDBFactory();
  const { backend, port } = fakeBackend();
  const state = {
    user: options.user === undefined ? ALICE : options.user,
    online: options.online ?? true,
    now: 1_700_000_000_000,
  };
  const sleeps: number[] = [];
  const reports: Array<{ context: string; details?: Record<string, unknown> }> = [];
  const queue = new WebUploadQueue({
    indexedDB: idb,
    backend: port,
    sessions: { current: async () => (state.user ? { userId: state.user, accessToken: 't' } : null) },
    isOnline: () => state.online,
    now: () => state.now++,
    sleep: async (ms) => {
      sleeps.push(ms);
    },
    report: (context, _error, details) => reports.push({ context, ...(details ? { details } : {}) }),
  });
  const enqueue = (meetingId: string, userId = ALICE, bytes = [1, 2, 3]) =>
    queue.enqueue({
      meetingId,
      projectId: 'p1',
      userId,
      fileName: `${userId}/${meetingId}.webm`,
      blob: new Blob([new Uint8Array(bytes)], { type: 'audio/webm' }),
    });
  return { idb, backend, queue, state, sleeps, reports, enqueue };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});

describe('page upload queue', () => {
  it('uploads the bytes, marks the meeting synced and drops the entry', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1', ALICE, [9, 8, 7, 0, 255]);
    expect(id).toMatch(/^upload_\d+_[0-9a-z]{1,7}$/);
    t.state.online = true;
    await t.queue.processQueue();
    expect([...t.backend.objects.get(`${ALICE}/m1.webm`)!]).toEqual([9, 8, 7, 0, 255]);
    expect(t.backend.meetings.get('m1')).toBe('synced');
    expect(t.backend.validate).toHaveBeenCalledWith({ fileSizeMB: 5 / 1048576, projectId: 'p1' });
    expect(await t.queue.getStats()).toEqual({ pending: 0, uploading: 0, failed: 0, total: 0 });
  });

  it('does nothing while offline and counts no attempt', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1');
    await t.queue.processQueue();
    expect(t.backend.validate).not.toHaveBeenCalled();
    expect(await t.queue.getEntry(id)).toMatchObject({ status: 'pending', retryCount: 0 });
  });

  it('an attempt failing as the network drops stays pending without counting', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1');
    t.state.online = true;
    t.backend.upload.mockImplementationOnce(async () => {
      t.state.online = false;
      throw new Error('fetch failed');
    });
    await t.queue.processQueue();
    expect(await t.queue.getEntry(id)).toMatchObject({
      status: 'pending',
      retryCount: 0,
      errorMessage: WAITING_FOR_NETWORK,
    });
  });

  it('retries after 2, 4, 8 and 16 s, then fails for good with one report and the meeting marked failed', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1');
    t.state.online = true;
    t.backend.upload.mockRejectedValue(new Error('storage down'));
    await t.queue.processQueue();
    expect(t.sleeps).toEqual([2000, 4000, 8000, 16000]);
    expect(await t.queue.getEntry(id)).toMatchObject({ status: 'failed', retryCount: 5, errorMessage: 'storage down' });
    expect(t.backend.meetings.get('m1')).toBe('failed');
    expect(t.reports).toEqual([
      { context: 'upload', details: { fileName: `${ALICE}/m1.webm`, meetingId: 'm1', retryCount: 5 } },
    ]);
    expect(await t.queue.getFailedEntries(ALICE)).toEqual([
      { id, meetingId: 'm1', fileName: `${ALICE}/m1.webm`, errorMessage: 'storage down' },
    ]);
    expect(await t.queue.getFailedEntries(BOB)).toEqual([]);

    t.backend.upload.mockReset();
    t.backend.upload.mockImplementation(async (key, bytes) => void t.backend.objects.set(key, new Uint8Array(bytes)));
    await t.queue.retry(id);
    await vi.waitFor(async () => expect(await t.queue.getEntry(id)).toBeNull());
    expect(t.backend.meetings.get('m1')).toBe('synced');
  });

  it.each([
    [
      'a refusal with its reason',
      async () => ({ allowed: false, reason: 'Storage quota exceeded' }),
      'Storage quota exceeded',
    ],
    ['an answer without allowed', async () => ({}), NOT_ALLOWED],
    [
      'a failing call (not "allowed")',
      async () => Promise.reject(new Error('502')),
      'Could not check whether the upload is allowed: 502',
    ],
  ])('validation: %s counts as a failed attempt', async (_name, answer, message) => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1');
    t.state.online = true;
    t.backend.validate.mockImplementation(answer);
    await t.queue.processQueue();
    expect(t.backend.upload).not.toHaveBeenCalled();
    expect(await t.queue.getEntry(id)).toMatchObject({ status: 'failed', retryCount: 5, errorMessage: message });
  });

  it('a validation answer without a body goes on', async () => {
    const t = setup();
    t.backend.validate.mockResolvedValue(null);
    await t.enqueue('m1');
    await vi.waitFor(() => expect(t.backend.meetings.get('m1')).toBe('synced'));
  });

  it('skips the upload of an object already in the folder', async () => {
    const t = setup({ online: false });
    t.backend.objects.set(`${ALICE}/m1.webm`, new Uint8Array([5]));
    await t.enqueue('m1');
    t.state.online = true;
    await t.queue.processQueue();
    expect(t.backend.upload).not.toHaveBeenCalled();
    expect(t.backend.meetings.get('m1')).toBe('synced');
    expect((await t.queue.getStats()).total).toBe(0);
  });

  it('uploads only as the entry’s own user, and nothing while signed out', async () => {
    const t = setup({ online: false, user: null });
    const bobs = await t.enqueue('m2', BOB);
    const alices = await t.enqueue('m1', ALICE);
    t.state.online = true;
    await t.queue.processQueue();
    expect(t.backend.validate).not.toHaveBeenCalled();

    t.state.user = ALICE;
    await t.queue.processQueue();
    expect(await t.queue.getEntry(alices)).toBeNull();
    expect(await t.queue.getEntry(bobs)).toMatchObject({ status: 'pending', retryCount: 0 });
    expect(t.backend.objects.has(`${BOB}/m2.webm`)).toBe(false);
    expect(await t.queue.getStats(BOB)).toEqual({ pending: 1, uploading: 0, failed: 0, total: 1 });
    expect(await t.queue.getStats(ALICE)).toEqual({ pending: 0, uploading: 0, failed: 0, total: 0 });
  });

  it('removes the just-uploaded object and drops the entry when the meeting row is gone', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('deleted-meeting');
    t.state.online = true;
    await t.queue.processQueue();
    expect(t.backend.upload).toHaveBeenCalledTimes(1);
    expect(t.backend.objects.size).toBe(0);
    expect(await t.queue.getEntry(id)).toBeNull();
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining(MEETING_GONE));
  });

  it('two runs never take the same entry', async () => {
    const t = setup({ online: false });
    await t.enqueue('m1');
    t.state.online = true;
    const other = new WebUploadQueue({
      indexedDB: t.idb,
      backend: {
        validateUpload: async () => ({ allowed: true }),
        objectExists: async () => false,
        uploadObject: (key, bytes, type) => t.backend.upload(key, bytes, type),
        removeObject: async () => {},
        setMeetingSyncStatus: async () => 1,
      },
      sessions: { current: async () => ({ userId: ALICE, accessToken: 't' }) },
      isOnline: () => true,
      now: () => Date.now(),
      sleep: async () => {},
      report: () => {},
    });
    await Promise.all([t.queue.processQueue(), other.processQueue()]);
    expect(t.backend.upload).toHaveBeenCalledTimes(1);
  });

  it('resets an uploading entry stranded more than 10 minutes ago, not a younger one', async () => {
    const t = setup({ online: false });
    const old = await t.enqueue('m1');
    const young = await t.enqueue('m2');
    const now = t.state.now;
    const entryOld = (await t.queue.getEntry(old))!;
    const entryYoung = (await t.queue.getEntry(young))!;
    await putRaw(t.idb, { ...entryOld, status: 'uploading', lastAttemptAt: now - 11 * 60_000 });
    await putRaw(t.idb, { ...entryYoung, status: 'uploading', lastAttemptAt: now - 5 * 60_000 });
    await t.queue.processQueue();
    expect(await t.queue.getEntry(old)).toMatchObject({ status: 'pending', errorMessage: INTERRUPTED });
    expect(await t.queue.getEntry(young)).toMatchObject({ status: 'uploading' });
  });

  it('retry leaves a pending entry alone; dismiss deletes a failed entry with its bytes', async () => {
    const t = setup({ online: false });
    const id = await t.enqueue('m1');
    await putRaw(t.idb, { ...(await t.queue.getEntry(id))!, retryCount: 2, errorMessage: 'x' });
    await t.queue.retry(id);
    expect(await t.queue.getEntry(id)).toMatchObject({ status: 'pending', retryCount: 2 });
    await putRaw(t.idb, { ...(await t.queue.getEntry(id))!, status: 'failed' });
    await t.queue.cancel(id);
    expect(await t.queue.getEntries()).toEqual([]);
  });

  it('cancelForMeetings deletes every entry of those meetings', async () => {
    const t = setup({ online: false });
    await t.enqueue('m1');
    await t.enqueue('m1');
    await t.enqueue('m2');
    expect(await t.queue.cancelForMeetings([])).toBe(0);
    expect(await t.queue.cancelForMeetings(['m1', 'none'])).toBe(2);
    expect((await t.queue.getEntries()).map((e) => e.meetingId)).toEqual(['m2']);
  });

  it('tells each listener the counts of its own scope', async () => {
    const t = setup({ online: false });
    const seen: Record<string, number[]> = { a: [], all: [] };
    t.queue.onChange((s) => seen.a!.push(s.pending), ALICE);
    t.queue.onChange(() => {
      throw new Error('listener fault');
    });
    t.queue.onChange((s) => seen.all!.push(s.pending));
    await t.enqueue('m1', BOB);
    await t.queue.notifyListeners();
    expect(seen.a!.at(-1)).toBe(0);
    expect(seen.all!.at(-1)).toBe(1);
  });

  it('cleanup deletes only synced entries older than 7 days', async () => {
    const t = setup({ online: false });
    const ids = [await t.enqueue('m1'), await t.enqueue('m2'), await t.enqueue('m1')];
    const age = 8 * 24 * 3600 * 1000;
    await putRaw(t.idb, { ...(await t.queue.getEntry(ids[0]!))!, status: 'synced', createdAt: t.state.now - age });
    await putRaw(t.idb, { ...(await t.queue.getEntry(ids[1]!))!, status: 'failed', createdAt: t.state.now - age });
    await putRaw(t.idb, { ...(await t.queue.getEntry(ids[2]!))!, status: 'synced' });
    await t.queue.cleanup();
    expect((await t.queue.getEntries()).map((e) => e.id).sort()).toEqual([ids[1], ids[2]].sort());
  });

  it('enqueue without a blob fails', async () => {
    const t = setup();
    await expect(t.queue.enqueue({ meetingId: 'm1', projectId: 'p', userId: ALICE, fileName: 'x' })).rejects.toThrow(
      'Blob is required for web upload queue',
    );
  });
});

describe('storage upgrade', () => {
  it('opens a version-1 store in place, keeps its entries and adds the new indexes', async () => {
    const idb = new IDBFactory();
    await new Promise<void>((resolve, reject) => {
      const open = idb.open(DB_NAME, 1);
      open.onupgradeneeded = () => {
        const store = open.result.createObjectStore(STORE_NAME, { keyPath: 'id' });
        store.createIndex('status', 'status');
        store.createIndex('createdAt', 'createdAt');
        store.createIndex('meetingId', 'meetingId');
        store.put({
          id: 'upload_1_abc',
          meetingId: 'm1',
          projectId: 'p1',
          userId: ALICE,
          fileName: `${ALICE}/m1.webm`,
          blobData: new Uint8Array([4, 2]).buffer,
          blobMimeType: 'audio/webm',
          status: 'pending',
          retryCount: 0,
          maxRetries: 5,
          createdAt: 1,
          lastAttemptAt: null,
          errorMessage: null,
        });
      };
      open.onsuccess = () => {
        open.result.close();
        resolve();
      };
      open.onerror = () => reject(open.error);
    });
    const { port, backend } = fakeBackend();
    const queue = new WebUploadQueue({
      indexedDB: idb,
      backend: port,
      sessions: { current: async () => ({ userId: ALICE, accessToken: 't' }) },
      isOnline: () => true,
      now: () => Date.now(),
      sleep: async () => {},
      report: () => {},
    });
    expect(await queue.getStats(ALICE)).toEqual({ pending: 1, uploading: 0, failed: 0, total: 1 });
    await queue.processQueue();
    expect([...backend.objects.get(`${ALICE}/m1.webm`)!]).toEqual([4, 2]);
    const names = await new Promise<string[]>((resolve) => {
      const open = idb.open(DB_NAME);
      open.onsuccess = () => {
        const db = open.result;
        resolve([...db.transaction(STORE_NAME).objectStore(STORE_NAME).indexNames]);
        db.close();
      };
    });
    expect(names.sort()).toEqual(['createdAt', 'meetingId', 'status', 'statusCreatedAt', 'userStatus']);
    expect(idb.cmp(1, 1)).toBe(0);
  });
});

function putRaw(idb: IDBFactory, value: object) {
  return new Promise<void>((resolve, reject) => {
    const open = idb.open(DB_NAME);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(STORE_NAME, 'readwrite');
      tx.objectStore(STORE_NAME).put(value);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}
