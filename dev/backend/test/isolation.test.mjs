// Row-level isolation through the real client: two users, every table, the
// storage bucket and the change feed. Each user reads only their own rows,
// cannot change or remove the other's, cannot attach rows to the other's
// project or meeting; deleting a project removes everything hanging off it.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn, ownedRows, twoUserRows, sessionFor, tokenClient } from './support.mjs';

let srv;
let a;
let b;
const KEYS = { project_context: 'project_id', user_announcement_views: 'announcement_id' };
const keyOf = (table) => KEYS[table] ?? 'id';

before(async () => {
  srv = await startStandIn();
});
after(() => srv.close());
beforeEach(async () => {
  await srv.control('POST', 'reset');
  await srv.control('POST', 'seed', { users: [{ id: 'u1', email: 'u1@x.test' }, { id: 'u2', email: 'u2@x.test' }], rows: twoUserRows('u1', 'u2') });
  a = tokenClient(srv.url, (await sessionFor(srv.control, 'u1')).access_token);
  b = tokenClient(srv.url, (await sessionFor(srv.control, 'u2')).access_token);
});

test('every table: a user reads exactly their own rows', async () => {
  const mine = ownedRows('u1');
  for (const table of [...Object.keys(mine), 'profiles', 'user_roles']) {
    const { data, error } = await a.from(table).select('*');
    assert.equal(error, null, `${table}: ${error?.message}`);
    if (table === 'profiles') assert.deepEqual(data.map((r) => r.id), ['u1']);
    else if (table === 'user_roles') assert.deepEqual(data.map((r) => [r.user_id, r.role]), [['u1', 'user']]);
    else assert.deepEqual(data.map((r) => r[keyOf(table)]).sort(), mine[table].map((r) => r[keyOf(table)]).sort(), table);
  }
  const anon = (await import('./support.mjs')).pageClient(srv.url);
  for (const table of ['meetings', 'projects', 'profiles', 'transcripts']) {
    assert.deepEqual((await anon.from(table).select('*')).data, [], `anon ${table}`);
  }
});

test('every writable table: the other user\'s rows cannot be changed or removed', async () => {
  const theirs = ownedRows('u2');
  const writable = { projects: { name: 'x' }, meetings: { title: 'x' }, transcripts: { content: 'x' }, meeting_speakers: { display_name: 'x' },
    project_speakers: { name: 'x' }, mom_documents: { summary: 'x' }, decisions: { text: 'x' }, action_items: { task: 'x' },
    risks: { description: 'x' }, discussion_topics: { topic: 'x' }, project_alerts: { title: 'x' }, milestones: { name: 'x' },
    content_variants: { content: 'x' }, user_feedback_prompts: { shown_count: 9 } };
  for (const [table, patch] of Object.entries(writable)) {
    const key = keyOf(table);
    const id = theirs[table][0][key];
    const up = await a.from(table).update(patch).eq(key, id).select();
    assert.deepEqual(up.data, [], `update ${table}`);
    const del = await a.from(table).delete().eq(key, id).select();
    assert.deepEqual(del.data ?? [], [], `delete ${table}`);
    const row = (await b.from(table).select('*').eq(key, id).single()).data;
    assert.ok(row, `${table} row still there`);
    for (const k of Object.keys(patch)) assert.notEqual(row[k], patch[k], `${table}.${k} unchanged`);
  }
  // a profile's suspension flag is not the user's to change
  const flag = await a.from('profiles').update({ is_suspended: false }).eq('id', 'u1');
  assert.equal(flag.error?.code, '42501');
});

test('rows cannot be attached to the other user\'s project or meeting', async () => {
  const cases = [
    ['meetings', { user_id: 'u1', project_id: 'p-u2', title: 'sneak' }],
    ['meetings', { user_id: 'u2', project_id: 'p-u1', title: 'as someone else' }],
    ['transcripts', { meeting_id: 'm-u2', content: 'sneak' }],
    ['decisions', { mom_id: 'd-u2', text: 'sneak' }],
    ['milestones', { project_id: 'p-u2', name: 'sneak' }],
    ['mom_corrections', { project_id: 'p-u2', item_type: 'risk', correction_type: 'add' }],
    ['project_alerts', { project_id: 'p-u2', alert_type: 'x', item_id: 'i' }],
  ];
  for (const [table, row] of cases) {
    const { error } = await a.from(table).insert(row);
    assert.equal(error?.code, '42501', `${table} ${JSON.stringify(row)}`);
  }
  const ok = await a.from('meetings').insert({ project_id: 'p-u1', title: 'mine' }).select('user_id').single();
  assert.deepEqual(ok.data, { user_id: 'u1' }); // the owner defaults to the caller
});

test('deleting a project removes its meetings and everything under them, nothing of the other user', async () => {
  const { error } = await a.from('projects').delete().eq('id', 'p-u1');
  assert.equal(error, null);
  const mine = ownedRows('u1');
  const theirs = ownedRows('u2');
  for (const table of Object.keys(mine)) {
    if (['user_announcement_views', 'feedback', 'feature_requests', 'bug_reports', 'satisfaction_surveys', 'user_feedback_prompts',
      'testimonials', 'content_variants'].includes(table)) continue; // not part of a project
    const rows = await srv.control('GET', `rows/${table}`);
    const keys = rows.map((r) => r[keyOf(table)]);
    assert.ok(!keys.includes(mine[table][0][keyOf(table)]), `${table} of the project is gone`);
    assert.ok(keys.includes(theirs[table][0][keyOf(table)]), `${table} of the other user stays`);
  }
  // the transcript's translated copy went with its transcript
  assert.deepEqual((await srv.control('GET', 'rows/content_variants')).map((r) => r.id), ['cv-u2']);
});

test('storage: objects only under the caller\'s own first path segment', async () => {
  const put = (client, key) => client.storage.from('meeting-files').upload(key, Buffer.from(`bytes of ${key}`), { contentType: 'audio/ogg' });
  assert.equal((await put(a, 'u1/m-u1.ogg')).error, null);
  assert.equal((await put(b, 'u2/m-u2.ogg')).error, null);
  assert.equal((await put(a, 'u2/evil.ogg')).error?.statusCode, '403');
  assert.equal((await a.storage.from('meeting-files').download('u2/m-u2.ogg')).data, null);
  assert.equal((await a.storage.from('meeting-files').createSignedUrl('u2/m-u2.ogg', 60)).data, null);
  assert.deepEqual((await a.storage.from('meeting-files').list('u2')).data, []);
  assert.deepEqual((await a.storage.from('meeting-files').remove(['u2/m-u2.ogg'])).data, []);
  assert.equal((await b.storage.from('meeting-files').download('u2/m-u2.ogg')).error, null);
});

test('a tampered audio address in a meeting row never reaches another user\'s object', async () => {
  await b.storage.from('meeting-files').upload('u2/m-u2.ogg', Buffer.from('theirs'), { contentType: 'audio/ogg' });
  await a.from('profiles').update({ audio_retention: 'delete_after_processing' }).eq('id', 'u1');
  for (const tampered of ['u2/m-u2.ogg', 'meeting-files/u2/m-u2.ogg', `${srv.url}/storage/v1/object/meeting-files/u2/m-u2.ogg`]) {
    await a.from('meetings').update({ audio_url: tampered }).eq('id', 'm-u1');
    const { data, error } = await a.functions.invoke('generate-mom', { body: { meetingId: 'm-u1', transcript: 'We agreed. I will review it.' } });
    assert.equal(error, null);
    assert.deepEqual(data.warnings, ['The recording could not be removed'], tampered);
    const signed = await a.storage.from('meeting-files').createSignedUrl(tampered.replace(/^.*u2\//, 'u2/'), 60);
    assert.equal(signed.data, null);
  }
  assert.deepEqual((await srv.control('GET', 'rows/storage_objects')).map((o) => o.name), ['u2/m-u2.ogg']);
  const m = (await srv.control('GET', 'rows/meetings')).find((r) => r.id === 'm-u1');
  assert.equal(m.audio_deleted_at, null);
});
