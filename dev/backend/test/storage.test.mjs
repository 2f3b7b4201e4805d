// Storage through the real client library: raw and multipart uploads, 409 on
// an existing key unless upsert, listing, authenticated download, batch
// removal, and signed addresses (no key needed, byte ranges, expiry, bound to
// their object).
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn, sessionFor, tokenClient } from './support.mjs';

let srv;
let a;
const bucket = () => a.storage.from('meeting-files');
before(async () => {
  srv = await startStandIn();
});
after(() => srv.close());
beforeEach(async () => {
  await srv.control('POST', 'reset');
  await srv.control('POST', 'seed', { users: [{ id: 'u1' }] });
  a = tokenClient(srv.url, (await sessionFor(srv.control, 'u1')).access_token);
});

test('uploads: raw and multipart, 409 unless upsert, listing and download', async () => {
  assert.equal((await bucket().upload('u1/m1.ogg', Buffer.from('0123456789'), { contentType: 'audio/ogg' })).error, null);
  const again = await bucket().upload('u1/m1.ogg', Buffer.from('x'));
  assert.equal(again.error?.statusCode, '409');
  assert.equal((await bucket().upload('u1/m1.ogg', Buffer.from('abcdefghij'), { upsert: true, contentType: 'audio/ogg' })).error, null);
  const blob = new Blob([Buffer.from('blob-bytes')], { type: 'audio/webm' });
  assert.equal((await bucket().upload('u1/m2.webm', blob)).error, null);
  const listed = await bucket().list('u1');
  assert.deepEqual(listed.data.map((o) => [o.name, o.metadata.size, o.metadata.mimetype]), [['m1.ogg', 10, 'audio/ogg'], ['m2.webm', 10, 'audio/webm']]);
  assert.equal(await (await bucket().download('u1/m1.ogg')).data.text(), 'abcdefghij');
  assert.equal(await (await bucket().download('u1/m2.webm')).data.text(), 'blob-bytes');
  assert.equal((await bucket().update('u1/none.ogg', Buffer.from('x'))).error?.statusCode, '404');
});

test('batch removal answers the removed objects and deletes their bytes', async () => {
  const keys = Array.from({ length: 120 }, (_, i) => `u1/rec-${i}.ogg`);
  for (const k of keys.slice(0, 5)) await bucket().upload(k, Buffer.from(k));
  const r = await bucket().remove([...keys.slice(0, 5), 'u1/never.ogg']);
  assert.deepEqual(r.data.map((o) => o.name).sort(), keys.slice(0, 5).sort());
  assert.deepEqual((await bucket().list('u1')).data, []);
  assert.equal((await bucket().download(keys[0])).data, null);
});

test('signed addresses: no key, byte ranges, expiry, and bound to their object', async () => {
  await bucket().upload('u1/m1.ogg', Buffer.from('0123456789'), { contentType: 'audio/ogg' });
  await bucket().upload('u1/m2.ogg', Buffer.from('other'), { contentType: 'audio/ogg' });
  const { data } = await bucket().createSignedUrl('u1/m1.ogg', 3600);
  const cases = [
    [undefined, 200, '0123456789', null], ['bytes=2-5', 206, '2345', 'bytes 2-5/10'], ['bytes=7-', 206, '789', 'bytes 7-9/10'],
    ['bytes=-2', 206, '89', 'bytes 8-9/10'], ['bytes=10-', 416, '', 'bytes */10'],
  ];
  for (const [range, status, text, contentRange] of cases) {
    const r = await fetch(data.signedUrl, { headers: range ? { range } : {} });
    assert.deepEqual([r.status, await r.text(), r.headers.get('content-range')], [status, text, contentRange], String(range));
  }
  const many = await bucket().createSignedUrls(['u1/m1.ogg', 'u1/missing.ogg'], 60);
  assert.deepEqual(many.data.map((d) => d.error === null), [true, false]);
  // the token names its object: pasted onto another object's address it fails
  const token = new URL(data.signedUrl).searchParams.get('token');
  const moved = await fetch(`${srv.url}/storage/v1/object/sign/meeting-files/u1/m2.ogg?token=${token}`);
  assert.equal(moved.status, 400);
  await srv.control('POST', 'clock', { advanceSeconds: 3601 });
  assert.equal((await fetch(data.signedUrl)).status, 400);
});
