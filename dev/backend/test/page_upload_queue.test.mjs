// The calls the page's own upload queue makes, through the backend client
// library: a listing searched by name, an upload that never overwrites, a
// removal, and a meeting update that answers the rows it changed.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { startServer, PUBLISHABLE_KEY } from '../server.mjs';

let srv;
const control = (route, value) =>
  fetch(`${srv.url}/__control/${route}`, { method: 'POST', body: value === undefined ? undefined : JSON.stringify(value) });

const clientAs = (token) =>
  createClient(srv.url, PUBLISHABLE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
    global: { headers: { Authorization: `Bearer ${token}` } },
  });

before(async () => {
  srv = await startServer({ port: 0 });
});
after(async () => {
  await srv.close();
});
beforeEach(async () => {
  await control('reset');
  await control('seed', {
    users: [{ id: 'u1' }, { id: 'u2' }],
    tokens: [
      { token: 'tok1', userId: 'u1' },
      { token: 'tok2', userId: 'u2' },
    ],
    rows: {
      projects: [{ id: 'p1', owner_id: 'u1', max_upload_mb: 50 }],
      meetings: [
        { id: 'm1', user_id: 'u1', project_id: 'p1' },
        { id: 'm2', user_id: 'u2' },
      ],
    },
  });
});

test('upload, listing by name, no overwrite, removal', async () => {
  const bucket = clientAs('tok1').storage.from('meeting-files');
  const bytes = new Uint8Array([0, 1, 2, 250, 255]);
  assert.equal((await bucket.upload('u1/m1.webm', bytes, { contentType: 'audio/webm' })).error, null);
  const again = await bucket.upload('u1/m1.webm', bytes, { contentType: 'audio/webm' });
  assert.ok(again.error, 'a second upload to the same key is refused');

  const listed = await bucket.list('u1', { search: 'm1.webm' });
  assert.equal(listed.error, null);
  assert.deepEqual(
    listed.data.map((o) => o.name),
    ['m1.webm'],
  );
  const missing = await bucket.list('u1', { search: 'other.webm' });
  assert.deepEqual(missing.data, []);

  const downloaded = await bucket.download('u1/m1.webm');
  assert.deepEqual([...new Uint8Array(await downloaded.data.arrayBuffer())], [...bytes]);

  assert.equal((await bucket.remove(['u1/m1.webm'])).error, null);
  assert.deepEqual((await bucket.list('u1', { search: 'm1.webm' })).data, []);
});

test('a meeting update answers the changed rows: none for a foreign or deleted meeting', async () => {
  const db = clientAs('tok1');
  const own = await db.from('meetings').update({ sync_status: 'synced' }).eq('id', 'm1').select('id');
  assert.equal(own.error, null);
  assert.deepEqual(own.data, [{ id: 'm1' }]);
  for (const id of ['m2', 'gone']) {
    const other = await db.from('meetings').update({ sync_status: 'synced' }).eq('id', id).select('id');
    assert.equal(other.error, null);
    assert.deepEqual(other.data, [], id);
  }
});

test('validate-upload answers the size in MiB against the project limit', async () => {
  const fn = clientAs('tok1').functions;
  assert.deepEqual((await fn.invoke('validate-upload', { body: { fileSizeMB: 1, projectId: 'p1' } })).data, { allowed: true });
  const big = await fn.invoke('validate-upload', { body: { fileSizeMB: 51, projectId: 'p1' } });
  assert.equal(big.data.allowed, false);
});
