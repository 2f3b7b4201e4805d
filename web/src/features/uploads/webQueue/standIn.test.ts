// @vitest-environment node
// The page's own queue against the real stand-in: a picked file reaches the
// user's folder byte-identical and its meeting is marked synced; a file of a
// meeting that is gone does not stay in storage. The token answer hands the
// core the signed-in session's own access token.
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { createBackendClient, type BackendClientOptions } from '../../../backend';
import { startBackendStandIn, type StandIn } from '../../../test/backendStandIn';
import { makeAuthRequiredAnswer } from '../answerAuthRequired';
import { makeSessionSource } from '../sessionSource';
import { makeBackendUploadPort } from './backendPort';
import { WebUploadQueue } from './WebUploadQueue';

Object.assign(globalThis, { IDBKeyRange });
const KEY = 'sb_publishable_quorvel_local_standin_key_0001';

let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;
let userId: string;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  db = createBackendClient({
    url: standIn.url,
    publishableKey: KEY,
    autoRefreshToken: false,
    realtimeTransport: WebSocket as unknown as BackendClientOptions['realtimeTransport'],
  });
  const { data, error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  expect(error).toBeNull();
  userId = data.user!.id;
}, 60_000);

afterAll(async () => {
  await db?.auth.signOut().catch(() => {});
  await standIn?.close();
});

function queue() {
  return new WebUploadQueue({
    indexedDB: new IDBFactory(),
    backend: makeBackendUploadPort(db),
    sessions: makeSessionSource(db),
    isOnline: () => true,
    now: () => Date.now(),
    sleep: async () => {},
    report: () => {},
  });
}

describe('page queue against the stand-in', () => {
  it('uploads a picked file byte-identical and marks its meeting synced', async () => {
    const bytes = Uint8Array.from({ length: 70_000 }, (_, i) => (i * 13 + 5) & 255);
    const q = queue();
    await q.enqueue({
      meetingId: 'demo-meeting',
      projectId: 'demo-project',
      userId,
      fileName: `${userId}/demo-meeting.webm`,
      blob: new Blob([bytes], { type: 'audio/webm' }),
    });
    await q.processQueue();
    expect(await q.getStats()).toEqual({ pending: 0, uploading: 0, failed: 0, total: 0 });
    const stored = await db.storage.from('meeting-files').download(`${userId}/demo-meeting.webm`);
    expect(stored.error).toBeNull();
    expect(new Uint8Array(await stored.data!.arrayBuffer())).toEqual(bytes);
    const row = await db.from('meetings').select('sync_status').eq('id', 'demo-meeting').single();
    expect(row.data).toEqual({ sync_status: 'synced' });
  });

  it('removes the uploaded object and drops the entry when the meeting is gone', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const q = queue();
    const id = await q.enqueue({
      meetingId: 'no-such-meeting',
      projectId: 'demo-project',
      userId,
      fileName: `${userId}/no-such-meeting.webm`,
      blob: new Blob([new Uint8Array([1, 2, 3])], { type: 'audio/webm' }),
    });
    await q.processQueue();
    expect(await q.getEntry(id)).toBeNull();
    const listed = await db.storage.from('meeting-files').list(userId, { search: 'no-such-meeting.webm' });
    expect(listed.data).toEqual([]);
  });

  it('answers the core’s token request with the session’s access token, for that user only', async () => {
    const update = vi.fn(async () => null);
    const answer = makeAuthRequiredAnswer(makeSessionSource(db), update);
    await answer('someone-else');
    await answer(userId);
    const { data } = await db.auth.getSession();
    expect(update.mock.calls).toEqual([[userId, data.session!.access_token]]);
  });
});
