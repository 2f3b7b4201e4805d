// The change feed through the real client library over the ws transport:
// subscriptions are acknowledged with their ids, changes reach subscribers in
// the client's own decoded shape, only subscribers whose policies admit the
// row get them, and deletes match the filter by the old row.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn, sessionFor, pageClient } from './support.mjs';

let srv;
before(async () => {
  srv = await startStandIn();
});
after(() => srv.close());
beforeEach(async () => {
  await srv.control('POST', 'reset');
  await srv.control('POST', 'seed', {
    users: [{ id: 'u1' }, { id: 'u2' }],
    rows: { projects: [{ id: 'p1', user_id: 'u1', name: 'One' }, { id: 'p2', user_id: 'u2', name: 'Two' }] },
  });
});

/** A signed-in client and an inbox of the changes its channel receives. */
async function subscriber(userId, topic, filter, vsn = '2.0.0') {
  const session = await sessionFor(srv.control, userId);
  const client = pageClient(srv.url, { realtime: { vsn } });
  await client.auth.setSession({ access_token: session.access_token, refresh_token: session.refresh_token });
  const inbox = [];
  const waiters = [];
  const channel = client.channel(topic).on('postgres_changes', filter, (payload) => {
    inbox.push(payload);
    for (const w of waiters.splice(0)) w();
  });
  await new Promise((resolve, reject) => channel.subscribe((status, err) => (status === 'SUBSCRIBED' ? resolve() : status !== 'CLOSED' && reject(err ?? new Error(status)))));
  const next = (n) => new Promise((resolve, reject) => {
    const check = () => (inbox.length >= n ? resolve(inbox.slice(0, n)) : waiters.push(check));
    const timer = setTimeout(() => reject(new Error(`only ${inbox.length} of ${n} changes`)), 5000);
    check();
    waiters.push(() => inbox.length >= n && clearTimeout(timer));
  });
  return { client, inbox, next, close: () => client.removeAllChannels() };
}

for (const vsn of ['1.0.0', '2.0.0']) test(`changes reach the subscriber in the client's decoded shape, only for rows it may see (protocol ${vsn})`, async () => {
  const one = await subscriber('u1', 'realtime-projects-u1', { event: '*', schema: 'public', table: 'projects', filter: 'user_id=eq.u1' }, vsn);
  const spy = await subscriber('u2', 'spy', { event: '*', schema: 'public', table: 'projects' }, vsn);
  const watcher = await subscriber('u2', 'own', { event: '*', schema: 'public', table: 'projects', filter: 'user_id=eq.u2' }, vsn);
  await srv.standIn.db.asService(async (tx) => {
    await tx.query(`insert into public.projects (id, user_id, name) values ('p3', 'u1', 'Three')`);
    await tx.query(`update public.projects set name = 'One!' where id = 'p1'`);
    await tx.query(`update public.projects set name = 'Two!' where id = 'p2'`);
    await tx.query(`delete from public.projects where id = 'p3'`);
  });
  const got = await one.next(3);
  assert.deepEqual(got.map((c) => [c.eventType, c.table, c.schema]), [['INSERT', 'projects', 'public'], ['UPDATE', 'projects', 'public'], ['DELETE', 'projects', 'public']]);
  assert.deepEqual([got[0].new.id, got[0].new.name, got[0].new.user_id], ['p3', 'Three', 'u1']);
  assert.deepEqual(got[1].old, { id: 'p1' });
  assert.deepEqual(got[2].old, { id: 'p3' }); // a delete carries the old row's key only
  assert.ok(Date.parse(got[0].commit_timestamp));
  const theirs = await watcher.next(1);
  assert.deepEqual(theirs.map((c) => c.new.name), ['Two!']);
  // the unfiltered subscriber of u2 saw only u2's row, never u1's
  await spy.next(1);
  assert.deepEqual(spy.inbox.map((c) => c.new.id ?? c.old.id), ['p2']);
  assert.equal(one.inbox.length, 3);
  await Promise.all([one.close(), spy.close(), watcher.close()]);
});

test('a meeting feed filtered by project: deletes match by the old row, other projects stay out', async () => {
  await srv.control('POST', 'seed', { rows: { meetings: [{ id: 'm1', user_id: 'u1', project_id: 'p1' }] } });
  const feed = await subscriber('u1', 'realtime-meetings-p1', { event: '*', schema: 'public', table: 'meetings', filter: 'project_id=eq.p1' });
  const deletes = await subscriber('u1', 'deletes', { event: 'DELETE', schema: 'public', table: 'meetings', filter: 'project_id=eq.p1' });
  await srv.standIn.db.asService(async (tx) => {
    await tx.query(`insert into public.projects (id, user_id) values ('p9', 'u1')`);
    await tx.query(`insert into public.meetings (id, user_id, project_id) values ('m9', 'u1', 'p9')`);
    await tx.query(`delete from public.meetings where id = 'm9'`);
  });
  // a change the page itself makes through the REST route is announced as well
  assert.equal((await feed.client.from('meetings').delete().eq('id', 'm1')).error, null);
  const [only] = await feed.next(1);
  assert.deepEqual([only.eventType, only.old], ['DELETE', { id: 'm1' }]);
  assert.deepEqual((await deletes.next(1)).map((c) => c.old.id), ['m1']);
  await Promise.all([feed.close(), deletes.close()]);
});

test('a new access token on a joined channel changes whose rows it receives', async () => {
  const feed = await subscriber('u1', 'projects', { event: 'UPDATE', schema: 'public', table: 'projects' });
  await srv.standIn.db.asService((tx) => tx.query(`update public.projects set name = 'first' where id = 'p1'`));
  assert.deepEqual((await feed.next(1)).map((c) => c.new.id), ['p1']);
  const other = await sessionFor(srv.control, 'u2');
  await feed.client.realtime.setAuth(other.access_token);
  // a round trip on the socket, so the new token has arrived before the changes
  await new Promise((resolve) => {
    feed.client.realtime.onHeartbeat((status) => status === 'ok' && resolve(undefined));
    feed.client.realtime.sendHeartbeat();
  });
  await srv.standIn.db.asService(async (tx) => {
    await tx.query(`update public.projects set name = 'second' where id = 'p1'`);
    await tx.query(`update public.projects set name = 'theirs' where id = 'p2'`);
  });
  // u1's second rename is no longer this channel's to see; u2's row now is
  assert.deepEqual((await feed.next(2)).map((c) => c.new.name), ['first', 'theirs']);
  assert.equal(feed.inbox.length, 2);
  await feed.close();
});

test('a join with a bad token or filter is refused; heartbeats are answered', async () => {
  const client = pageClient(srv.url);
  client.realtime.setAuth('not-a-token');
  const refused = await new Promise((resolve) => client.channel('x').on('postgres_changes', { event: '*', schema: 'public', table: 'meetings' }, () => {})
    .subscribe((status, err) => status === 'CHANNEL_ERROR' && resolve(err?.message)));
  assert.match(refused, /Invalid token/);
  const session = await sessionFor(srv.control, 'u1');
  const c2 = pageClient(srv.url);
  await c2.auth.setSession({ access_token: session.access_token, refresh_token: session.refresh_token });
  const bad = await new Promise((resolve) => c2.channel('y').on('postgres_changes', { event: '*', schema: 'public', table: 'meetings', filter: 'project_id=zz.1' }, () => {})
    .subscribe((status, err) => status === 'CHANNEL_ERROR' && resolve(err?.message)));
  assert.match(bad, /invalid filter/);
  const beat = await new Promise((resolve) => {
    c2.realtime.onHeartbeat((status) => status === 'ok' && resolve(status));
    c2.realtime.sendHeartbeat();
  });
  assert.equal(beat, 'ok');
  await client.removeAllChannels();
  await c2.removeAllChannels();
  client.realtime.disconnect();
  c2.realtime.disconnect();
});
