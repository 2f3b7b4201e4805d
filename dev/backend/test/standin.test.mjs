// The stand-in's own behaviour: credentials, row-level security, storage,
// the validation function, scripted faults, the request log and byte ranges.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startServer, PUBLISHABLE_KEY } from '../server.mjs';

let srv;
const KEY = PUBLISHABLE_KEY;
const user = (token) => ({ apikey: KEY, authorization: `Bearer ${token}` });

async function call(method, target, { headers = {}, body } = {}) {
  const res = await fetch(srv.url + target, { method, headers, body });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, text, json, headers: res.headers };
}
const control = (method, route, value) =>
  call(method, `/__control/${route}`, { body: value === undefined ? undefined : JSON.stringify(value) });

before(async () => {
  srv = await startServer({ port: 0 });
});
after(async () => {
  await srv.close();
});
beforeEach(async () => {
  await control('POST', 'reset');
  await control('POST', 'seed', {
    users: [{ id: 'u1' }, { id: 'u2' }],
    tokens: [
      { token: 'tok1', userId: 'u1' },
      { token: 'tok2', userId: 'u2' },
      { token: 'old', userId: 'u1', expired: true },
    ],
    rows: {
      projects: [{ id: 'p1', owner_id: 'u1', max_upload_mb: 2 }],
      meetings: [
        { id: 'm1', user_id: 'u1', project_id: 'p1' },
        { id: 'm2', user_id: 'u2' },
      ],
    },
  });
});

test('credentials: the key must match and a token must be known and current', async () => {
  const cases = [
    { name: 'no apikey', headers: { authorization: 'Bearer tok1' }, status: 401 },
    { name: 'wrong apikey', headers: { apikey: 'nope', authorization: 'Bearer tok1' }, status: 401 },
    { name: 'unknown token', headers: user('who'), status: 401 },
    { name: 'expired token', headers: user('old'), status: 401 },
    { name: 'user token', headers: user('tok1'), status: 200 },
    { name: 'key as bearer (anon)', headers: user(KEY), status: 200 },
  ];
  for (const c of cases) {
    const r = await call('GET', '/rest/v1/meetings?id=eq.m1&select=id', { headers: c.headers });
    assert.equal(r.status, c.status, c.name);
  }
});

test('maintenance flag is readable with the key alone', async () => {
  const r = await call('GET', '/rest/v1/system_settings?key=eq.maintenance_mode_enabled&select=value', {
    headers: user(KEY),
  });
  assert.deepEqual(r.json, [{ value: false }]);
  await control('POST', 'seed', { rows: { system_settings: [{ key: 'other', value: 'true' }] } });
  const all = await call('GET', '/rest/v1/system_settings?select=key', { headers: user(KEY) });
  assert.equal(all.json.length, 2);
});

test('meetings follow ownership: read and update only your own', async () => {
  assert.deepEqual((await call('GET', '/rest/v1/meetings?id=eq.m1&select=id', { headers: user('tok1') })).json, [{ id: 'm1' }]);
  assert.deepEqual((await call('GET', '/rest/v1/meetings?id=eq.m2&select=id', { headers: user('tok1') })).json, []);
  assert.deepEqual((await call('GET', '/rest/v1/meetings?id=eq.m1&select=id', { headers: user(KEY) })).json, []);
  const patch = (id, token) =>
    call('PATCH', `/rest/v1/meetings?id=eq.${id}`, {
      headers: { ...user(token), 'content-type': 'application/json', prefer: 'return=minimal' },
      body: '{"sync_status":"synced"}',
    });
  assert.equal((await patch('m1', 'tok1')).status, 204);
  assert.equal((await patch('m2', 'tok1')).status, 204); // no visible row: nothing changes
  const rows = (await control('GET', 'rows/meetings')).json;
  assert.equal(rows.find((r) => r.id === 'm1').sync_status, 'synced');
  assert.equal(rows.find((r) => r.id === 'm2').sync_status, 'pending');
});

test('REST refuses unknown tables and columns and bad bodies', async () => {
  assert.equal((await call('GET', '/rest/v1/secrets?select=*', { headers: user('tok1') })).status, 404);
  assert.equal((await call('GET', '/rest/v1/meetings?select=id;drop', { headers: user('tok1') })).status, 400);
  assert.equal((await call('GET', '/rest/v1/meetings?nope=eq.1', { headers: user('tok1') })).status, 400);
  const bad = await call('PATCH', '/rest/v1/meetings?id=eq.m1', { headers: user('tok1'), body: 'not json' });
  assert.equal(bad.status, 400);
});

test('validate-upload answers by project ownership and size limit', async () => {
  const cases = [
    { name: 'within', body: { fileSize: 1.0, projectId: 'p1' }, token: 'tok1', status: 200, allowed: true },
    { name: 'page member name', body: { fileSizeMB: 1.5, projectId: 'p1' }, token: 'tok1', status: 200, allowed: true },
    { name: 'too large', body: { fileSize: 2.5, projectId: 'p1' }, token: 'tok1', status: 200, allowed: false },
    { name: 'not own project', body: { fileSize: 1.0, projectId: 'p1' }, token: 'tok2', status: 200, allowed: false },
    { name: 'anon', body: { fileSize: 1.0, projectId: 'p1' }, token: KEY, status: 401 },
    { name: 'missing size', body: { projectId: 'p1' }, token: 'tok1', status: 400 },
  ];
  for (const c of cases) {
    const r = await call('POST', '/functions/v1/validate-upload', { headers: user(c.token), body: JSON.stringify(c.body) });
    assert.equal(r.status, c.status, c.name);
    if (c.allowed !== undefined) assert.equal(r.json.allowed, c.allowed, c.name);
  }
});

test('storage: upload once, 409 on the same key, ownership by first segment, listing', async () => {
  const up = (key, token, extra = {}) =>
    call('POST', `/storage/v1/object/meeting-files/${key}`, {
      headers: { ...user(token), 'content-type': 'audio/ogg', 'x-upsert': 'false', ...extra },
      body: 'OggS-bytes',
    });
  const first = await up('u1/m1.ogg', 'tok1');
  assert.equal(first.status, 200);
  assert.equal(first.json.Key, 'meeting-files/u1/m1.ogg');
  assert.equal((await up('u1/m1.ogg', 'tok1')).status, 409);
  assert.equal((await up('u1/m1.ogg', 'tok1', { 'x-upsert': 'true' })).status, 200);
  assert.equal((await up('u2/m1.ogg', 'tok1')).status, 403);
  assert.equal((await up('u1//x.ogg', 'tok1')).status, 400);
  assert.equal((await up('u1/a%20b.ogg', 'tok1')).status, 200);

  const list = async (token, prefix, search) =>
    (await call('POST', '/storage/v1/object/list/meeting-files', {
      headers: { ...user(token), 'content-type': 'application/json' },
      body: JSON.stringify({ prefix, search }),
    })).json.map((o) => o.name);
  assert.deepEqual(await list('tok1', 'u1', 'm1.ogg'), ['m1.ogg']);
  assert.deepEqual(await list('tok1', 'u1', 'a b'), ['a b.ogg']);
  assert.deepEqual(await list('tok1', 'u1', 'zzz'), []);
  assert.deepEqual(await list('tok2', 'u1', 'm1.ogg'), []); // another user's objects are invisible
  const rows = (await control('GET', 'rows/storage_objects')).json;
  assert.equal(rows.find((r) => r.name === 'u1/m1.ogg').size, 10);
});

test('faults: status with body, count-limited, delay, drop, wildcard', async () => {
  const target = '/rest/v1/meetings?id=eq.m1&select=id';
  await control('POST', 'fault', { method: 'GET', path: '/rest/v1/meetings', status: 500, body: 'boom', count: 2 });
  assert.deepEqual([(await call('GET', target, { headers: user('tok1') })).text, (await call('GET', target, { headers: user('tok1') })).status], ['boom', 500]);
  assert.equal((await call('GET', target, { headers: user('tok1') })).status, 200);

  await control('POST', 'fault', { path: '/rest/*', drop: true });
  await assert.rejects(call('GET', target, { headers: user('tok1') }));
  assert.equal((await call('GET', target, { headers: user('tok1') })).status, 200);

  await control('POST', 'fault', { path: '/rest/v1/meetings', delayMs: 150 });
  const t0 = Date.now();
  assert.equal((await call('GET', target, { headers: user('tok1') })).status, 200);
  assert.ok(Date.now() - t0 >= 140);

  await control('POST', 'fault', { path: '/rest/v1/meetings', status: 503, count: 0 });
  for (let i = 0; i < 3; i += 1) assert.equal((await call('GET', target, { headers: user('tok1') })).status, 503);
  await control('DELETE', 'faults');
  assert.equal((await call('GET', target, { headers: user('tok1') })).status, 200);

  // A scripted status whose body is cut: the head arrives, reading the body fails.
  await control('POST', 'fault', { path: '/rest/v1/meetings', status: 404, body: 'not found', dropAfterBytes: 3 });
  const cut = await fetch(srv.url + target, { headers: user('tok1') });
  assert.equal(cut.status, 404);
  assert.equal(cut.headers.get('content-length'), '9');
  await assert.rejects(cut.text());
  await control('POST', 'fault', { path: '/rest/v1/meetings', status: 401, body: 'x', dropAfterBytes: 0 });
  const empty = await fetch(srv.url + target, { headers: user('tok1') });
  assert.equal(empty.status, 401);
  await assert.rejects(empty.text());
});

test('faults: a probability fault hits a repeatable share of requests and is marked in the log', async () => {
  const target = '/rest/v1/meetings?id=eq.m1&select=id';
  const run = async () => {
    await control('DELETE', 'faults');
    await control('DELETE', 'log');
    await control('POST', 'fault', { path: '/rest/*', status: 503, count: 0, probability: 0.3, seed: 7 });
    const statuses = [];
    for (let i = 0; i < 200; i += 1) statuses.push((await call('GET', target, { headers: user('tok1') })).status);
    return statuses;
  };
  const first = await run();
  const hits = first.filter((s) => s === 503).length;
  assert.ok(hits > 30 && hits < 90, `hits ${hits}`);
  assert.ok(first.every((s) => s === 503 || s === 200));
  const log = (await control('GET', 'log')).json;
  assert.equal(log.filter((e) => e.fault !== undefined).length, hits);
  assert.deepEqual(await run(), first);
  await control('DELETE', 'faults');
});

test('the request log keeps method, raw target, headers in order and the body', async () => {
  await control('DELETE', 'log');
  await call('POST', '/functions/v1/validate-upload?x=a%20b', {
    headers: { ...user('tok1'), 'content-type': 'application/json' },
    body: '{"fileSize":1.0,"projectId":"p1"}',
  });
  const [entry] = (await control('GET', 'log')).json;
  assert.equal(entry.method, 'POST');
  assert.equal(entry.target, '/functions/v1/validate-upload?x=a%20b');
  const names = entry.headers.map(([n]) => n.toLowerCase());
  assert.ok(names.indexOf('apikey') < names.indexOf('authorization'));
  assert.equal(Buffer.from(entry.bodyBase64, 'base64').toString(), '{"fileSize":1.0,"projectId":"p1"}');
  assert.equal(entry.bodySize, 33);
  assert.equal((await control('GET', 'log')).json.length, 1); // control calls are not logged
});

test('a fault that loses the answer carries the request out; the log times each request', async () => {
  await control('DELETE', 'log');
  await control('POST', 'fault', { method: 'POST', path: '/rest/v1/meetings', dropAnswer: true, delayMs: 60 });
  const insert = { headers: { ...user('tok1'), 'content-type': 'application/json' }, body: '{"id":"lost","user_id":"u1","project_id":"p1","title":"x"}' };
  await assert.rejects(call('POST', '/rest/v1/meetings', insert));
  const rows = (await control('GET', 'rows/meetings')).json;
  assert.equal(rows.filter((m) => m.id === 'lost').length, 1, 'the row was inserted although no answer came');
  assert.equal((await call('POST', '/rest/v1/meetings', insert)).status, 409, 'the fault was spent');
  const [lost, again] = (await control('GET', 'log')).json;
  assert.equal(lost.dropped, true);
  assert.equal(again.dropped, undefined);
  for (const e of [lost, again]) assert.ok(e.endedAt >= e.startedAt && e.startedAt > Date.now() - 60000, JSON.stringify(e));
  assert.ok(lost.endedAt - lost.startedAt >= 55, 'the delay is inside the request time');
});

test('latency delays every answer, preflights included, inside the logged span, until reset', async () => {
  const timed = async (method, headers) => {
    const started = performance.now();
    await (await fetch(`${srv.url}/rest/v1/meetings?id=eq.m1&select=id`, { method, headers })).text();
    return performance.now() - started;
  };
  const preflight = { origin: 'quorvel-app://localhost', 'access-control-request-method': 'GET' };
  assert.equal((await control('POST', 'latency', { ms: -1 })).status, 400);
  assert.equal((await control('POST', 'latency', { ms: 300 })).status, 200);
  await control('DELETE', 'log');
  assert.ok((await timed('GET', user('tok1'))) >= 300);
  assert.ok((await timed('OPTIONS', preflight)) >= 300);
  const [entry] = (await control('GET', 'log')).json;
  assert.ok(entry.endedAt - entry.startedAt >= 299, 'the delay is part of the logged span');
  await control('POST', 'reset');
  assert.ok((await timed('GET', user('tok1'))) < 300);
});

test('static files answer byte ranges', async () => {
  const info = (await control('GET', 'info')).json;
  await writeFile(path.join(info.filesDir, 'model.bin'), Buffer.from('0123456789'));
  const cases = [
    { name: 'whole', range: undefined, status: 200, text: '0123456789' },
    { name: 'open-ended', range: 'bytes=4-', status: 206, text: '456789', contentRange: 'bytes 4-9/10' },
    { name: 'closed', range: 'bytes=2-3', status: 206, text: '23' },
    { name: 'suffix', range: 'bytes=-3', status: 206, text: '789' },
    { name: 'at the end', range: 'bytes=10-', status: 416, text: '' },
  ];
  for (const c of cases) {
    const r = await call('GET', '/__files/model.bin', { headers: c.range ? { range: c.range } : {} });
    assert.equal(r.status, c.status, c.name);
    assert.equal(r.text, c.text, c.name);
    if (c.contentRange) assert.equal(r.headers.get('content-range'), c.contentRange, c.name);
  }
  assert.equal((await call('GET', '/__files/missing.bin')).status, 404);
  await control('POST', 'fault', { path: '/__files/model.bin', dropAfterBytes: 4 });
  await assert.rejects(call('GET', '/__files/model.bin'));
});
