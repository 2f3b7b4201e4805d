// The REST grammar: the parser as a table of query strings, then the client
// library's queries (and raw query strings) against hand-written SQL on the
// same database, as the same user. Also the response forms the client maps:
// single objects, counts, ranges, the row cap, upserts and error bodies.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { parseQuery, parseSelect, GrammarError } from '../lib/rest/grammar.mjs';
import { startStandIn, sessionFor, tokenClient, PUBLISHABLE_KEY } from './support.mjs';

test('parser: query strings to trees', () => {
  const cases = [
    ['select=id,t:title', (q) => assert.deepEqual(q.select.map((s) => s.alias ?? s.column.name), ['id', 't'])],
    ['select=id,projects!inner(name)', (q) => assert.deepEqual([q.select[1].kind, q.select[1].join], ['embed', 'inner'])],
    ['select=*,owner:projects!meetings_project_id_fkey(name)', (q) => assert.deepEqual([q.select[1].alias, q.select[1].hint], ['owner', 'meetings_project_id_fkey'])],
    ['select=id,meetings(count)', (q) => assert.equal(q.select[1].select[0].column.name, 'count')],
    ['select=data->a->>b', (q) => assert.deepEqual(q.select[0].column.json, [{ op: '->', key: 'a' }, { op: '->>', key: 'b' }])],
    ['select=id::text', (q) => assert.equal(q.select[0].cast, 'text')],
    ['id=eq.a.b', (q) => assert.equal(q.scopes.get('').filters[0].value, 'a.b')],
    ['id=not.in.(a,"b,c")', (q) => assert.deepEqual([q.scopes.get('').filters[0].negate, q.scopes.get('').filters[0].value], [true, ['a', 'b,c']])],
    ['title=like(any).{a*,*b}', (q) => assert.deepEqual([q.scopes.get('').filters[0].modifier, q.scopes.get('').filters[0].value], ['any', ['a*', '*b']])],
    ['title=fts(english).hello', (q) => assert.equal(q.scopes.get('').filters[0].config, 'english')],
    ['or=(a.eq.1,and(b.gt.2,c.is.null))', (q) => assert.deepEqual(q.scopes.get('').filters[0].children.map((c) => c.kind), ['cond', 'logic'])],
    ['not.or=(a.eq.1,b.eq.2)', (q) => assert.equal(q.scopes.get('').filters[0].negate, true)],
    ['projects.name=eq.x', (q) => assert.equal(q.scopes.get('projects').filters[0].column.name, 'name')],
    ['projects.order=name.desc&projects.limit=2', (q) => assert.deepEqual([q.scopes.get('projects').order[0].dir, q.scopes.get('projects').limit], ['desc', 2])],
    ['order=a.desc.nullslast,b', (q) => assert.deepEqual(q.scopes.get('').order.map((o) => [o.column.name, o.dir, o.nulls]), [['a', 'desc', 'last'], ['b', 'asc', null]])],
    ['limit=5&offset=10', (q) => assert.deepEqual([q.scopes.get('').limit, q.scopes.get('').offset], [5, 10])],
    ['on_conflict=project_id,item_id', (q) => assert.deepEqual(q.onConflict, ['project_id', 'item_id'])],
    ['columns="a","b"', (q) => assert.deepEqual(q.columns, ['a', 'b'])],
  ];
  for (const [qs, check] of cases) check(parseQuery([...new URLSearchParams(qs)]));
  const bad = ['id=zz.1', 'id=in.1,2', 'or=(a.eq.1', 'limit=-1', 'select=a;drop', 'order=a.sideways', 'x;y=eq.1', 'id=is.maybe'];
  for (const qs of bad) assert.throws(() => parseQuery([...new URLSearchParams(qs)]), GrammarError, qs);
  assert.throws(() => parseSelect('a(b'), GrammarError);
});

let srv;
let c;
const caller = { role: 'authenticated', userId: 'u1', claims: { sub: 'u1', role: 'authenticated' } };
const sql = async (text, params = []) => (await srv.standIn.db.as(caller, (tx) => tx.query(text, params))).rows;

before(async () => {
  srv = await startStandIn();
  const meetings = [];
  for (let i = 0; i < 12; i += 1) {
    meetings.push({
      id: `m${String(i).padStart(2, '0')}`, user_id: i < 10 ? 'u1' : 'u2', project_id: i < 10 ? (i % 2 ? 'pa' : 'pb') : 'pc',
      title: i % 3 ? `Weekly sync ${i}` : `Planning, round ${i}`, status: i % 4 ? 'draft' : 'processing',
      meeting_date: `2026-01-${String(10 + i).padStart(2, '0')}T09:00:00Z`, duration_seconds: i === 5 ? null : i * 60,
      is_temporary: i === 7, source: i % 2 ? 'recording' : null,
    });
  }
  await srv.control('POST', 'seed', {
    users: [{ id: 'u1' }, { id: 'u2' }],
    rows: {
      projects: [{ id: 'pa', user_id: 'u1', name: 'Alpha', glossary: ['api', 'beta'] }, { id: 'pb', user_id: 'u1', name: 'Beta', glossary: [] },
        { id: 'pc', user_id: 'u2', name: 'Gamma' }],
      meetings,
      transcripts: [{ id: 't1', meeting_id: 'm01', content: 'hello world' }],
      mom_documents: [{ id: 'd1', meeting_id: 'm01', summary: 'sum' }, { id: 'd2', meeting_id: 'm02', summary: 'sum2' }],
      action_items: [{ id: 'a1', mom_id: 'd1', task: 'one', due_date: '2026-02-01' }, { id: 'a2', mom_id: 'd1', task: 'two' },
        { id: 'a3', mom_id: 'd2', task: 'three', due_date: '2026-01-15', status: 'blocked' }],
    },
  });
  c = tokenClient(srv.url, (await sessionFor(srv.control, 'u1')).access_token);
});
after(() => srv.close());

test('client queries answer what hand-written SQL answers', async () => {
  const M = 'select id from public.meetings';
  const cases = [
    ['eq', (q) => q.from('meetings').select('id').eq('status', 'processing').order('id'), `${M} where status = 'processing' order by id`],
    ['neq gt lte', (q) => q.from('meetings').select('id').neq('status', 'processing').gt('duration_seconds', 60).lte('duration_seconds', 300).order('id'),
      `${M} where status <> 'processing' and duration_seconds > 60 and duration_seconds <= 300 order by id`],
    ['in', (q) => q.from('meetings').select('id').in('id', ['m01', 'm03', 'm11', 'nope']).order('id'), `${M} where id in ('m01', 'm03', 'm11') order by id`],
    ['in with a comma', (q) => q.from('meetings').select('id').in('title', ['Planning, round 3', 'x']), `${M} where title = 'Planning, round 3'`],
    ['is null', (q) => q.from('meetings').select('id').is('duration_seconds', null), `${M} where duration_seconds is null`],
    ['is true', (q) => q.from('meetings').select('id').is('is_temporary', true), `${M} where is_temporary`],
    ['like ilike', (q) => q.from('meetings').select('id').ilike('title', '%SYNC 1%').like('title', 'Weekly%').order('id'),
      `${M} where title ilike '%sync 1%' and title like 'Weekly%' order by id`],
    ['not', (q) => q.from('meetings').select('id').not('source', 'is', null).not('id', 'in', '(m01,m03)').order('id'),
      `${M} where source is not null and id not in ('m01', 'm03') order by id`],
    ['or with nested and', (q) => q.from('meetings').select('id').or('status.eq.processing,and(duration_seconds.gte.480,is_temporary.is.false)').order('id'),
      `${M} where status = 'processing' or (duration_seconds >= 480 and not is_temporary) order by id`],
    ['order desc nullsfirst', (q) => q.from('meetings').select('id').order('duration_seconds', { ascending: false, nullsFirst: true }).order('id'),
      `${M} order by duration_seconds desc nulls first, id`],
    ['order asc nullslast', (q) => q.from('meetings').select('id').order('duration_seconds', { ascending: true, nullsFirst: false }),
      `${M} order by duration_seconds asc nulls last`],
    ['limit offset', (q) => q.from('meetings').select('id').order('meeting_date', { ascending: false }).range(2, 4),
      `${M} order by meeting_date desc limit 3 offset 2`],
    ['array contains', (q) => q.from('projects').select('id').contains('glossary', ['api']), `select id from public.projects where glossary @> '{api}'`],
    ['array overlaps', (q) => q.from('projects').select('id').overlaps('glossary', ['beta', 'z']), `select id from public.projects where glossary && '{beta,z}'`],
    ['text search', (q) => q.from('transcripts').select('id').textSearch('content', 'world', { type: 'plain', config: 'english' }),
      `select id from public.transcripts where to_tsvector('english', content) @@ plainto_tsquery('english', 'world')`],
    ['match', (q) => q.from('meetings').select('id').match({ status: 'draft', project_id: 'pa' }).order('id'),
      `${M} where status = 'draft' and project_id = 'pa' order by id`],
    ['to-one embed', (q) => q.from('meetings').select('id, projects(name)').order('id').limit(3),
      `select m.id, json_build_object('name', p.name) as projects from public.meetings m left join public.projects p on p.id = m.project_id order by m.id limit 3`],
    ['aliased embed with hint', (q) => q.from('meetings').select('id, project:projects!meetings_project_id_fkey(name)').eq('id', 'm01'),
      `select m.id, json_build_object('name', p.name) as project from public.meetings m join public.projects p on p.id = m.project_id where m.id = 'm01'`],
    ['count embed', (q) => q.from('projects').select('id, meetings(count)').order('id'),
      `select p.id, json_build_array(json_build_object('count', (select count(*) from public.meetings m where m.project_id = p.id))) as meetings from public.projects p order by p.id`],
    ['to-many embed ordered and limited', (q) => q.from('projects').select('id, meetings(id)').order('id').order('meeting_date', { referencedTable: 'meetings', ascending: false }).limit(2, { referencedTable: 'meetings' }),
      `select p.id, coalesce((select json_agg(x) from (select m.id from public.meetings m where m.project_id = p.id order by m.meeting_date desc limit 2) x), '[]') as meetings from public.projects p order by p.id`],
    ['inner embed filtered', (q) => q.from('action_items').select('id, mom_documents!inner(meeting_id, meetings!inner(project_id))').eq('mom_documents.meetings.project_id', 'pa'),
      `select a.id, json_build_object('meeting_id', d.meeting_id, 'meetings', json_build_object('project_id', m.project_id)) as mom_documents
         from public.action_items a join public.mom_documents d on d.id = a.mom_id join public.meetings m on m.id = d.meeting_id where m.project_id = 'pa'`],
    ['embedded filter without inner keeps the parent', (q) => q.from('projects').select('id, meetings(id)').eq('meetings.status', 'processing').order('id'),
      `select p.id, coalesce((select json_agg(x) from (select m.id from public.meetings m where m.project_id = p.id and m.status = 'processing') x), '[]') as meetings from public.projects p order by p.id`],
    ['one-to-one embed (a unique foreign key) is an object', (q) => q.from('meetings').select('id, mom_documents(summary)').in('id', ['m01', 'm03']).order('id'),
      `select m.id, (select json_build_object('summary', d.summary) from public.mom_documents d where d.meeting_id = m.id) as mom_documents from public.meetings m where m.id in ('m01', 'm03') order by m.id`],
    ['spread of a to-one embed', (q) => q.from('meetings').select('id, ...projects(project_name:name)').eq('id', 'm01'),
      `select m.id, p.name as project_name from public.meetings m join public.projects p on p.id = m.project_id where m.id = 'm01'`],
    ['due dates empty last', (q) => q.from('action_items').select('id').order('due_date', { ascending: true, nullsFirst: false }),
      `select id from public.action_items order by due_date asc nulls last`],
  ];
  for (const [name, build, hand] of cases) {
    const { data, error } = await build(c);
    assert.equal(error, null, `${name}: ${error?.message}`);
    assert.deepEqual(data, JSON.parse(JSON.stringify(await sql(hand))), name);
  }
});

test('raw query strings the grammar admits', async () => {
  const get = async (qs, headers = {}) => {
    const r = await fetch(`${srv.url}/rest/v1/${qs}`, { headers: { apikey: PUBLISHABLE_KEY, authorization: `Bearer ${(await sessionFor(srv.control, 'u1')).access_token}`, ...headers } });
    return { status: r.status, body: await r.json(), range: r.headers.get('content-range') };
  };
  const cases = [
    ['meetings?select=id&id=like(any).{m0*,m10}&order=id&limit=2', `${'select id from public.meetings'} where id like any('{m0%,m10}') order by id limit 2`],
    ['meetings?select=id&not.or=(status.eq.draft,id.eq.m00)&order=id', `select id from public.meetings where not (status = 'draft' or id = 'm00') order by id`],
    ['meetings?select=id,dur:duration_seconds::text&id=eq.m02', `select id, duration_seconds::text as dur from public.meetings where id = 'm02'`],
    ['meetings?select=id&title=imatch.^planning&order=id', `select id from public.meetings where title ~* '^planning' order by id`],
    ['meetings?select=id&duration_seconds=isdistinct.60&order=id', `select id from public.meetings where duration_seconds is distinct from 60 order by id`],
    ['projects?select=id,meetings!inner(id)&meetings.is_temporary=is.true', `select p.id, (select json_agg(json_build_object('id', m.id)) from public.meetings m where m.project_id = p.id and m.is_temporary) as meetings from public.projects p where exists (select 1 from public.meetings m where m.project_id = p.id and m.is_temporary)`],
  ];
  for (const [qs, hand] of cases) {
    const r = await get(qs);
    assert.equal(r.status, 200, `${qs}: ${JSON.stringify(r.body)}`);
    assert.deepEqual(r.body, JSON.parse(JSON.stringify(await sql(hand))), qs);
  }
  const ranged = await get('meetings?select=id&order=id', { range: '1-3', prefer: 'count=exact' });
  assert.deepEqual([ranged.status, ranged.range, ranged.body.map((r) => r.id)], [206, '1-3/10', ['m01', 'm02', 'm03']]);
});

test('answer forms: single objects, counts, the row cap, writes and errors', async () => {
  const one = await c.from('meetings').select('id').eq('id', 'm01').single();
  assert.deepEqual([one.data, one.status], [{ id: 'm01' }, 200]);
  const none = await c.from('meetings').select('id').eq('id', 'nope').single();
  assert.deepEqual([none.error.code, none.status], ['PGRST116', 406]);
  const many = await c.from('meetings').select('id').single();
  assert.deepEqual([many.error.code, many.error.details], ['PGRST116', 'The result contains 10 rows']);
  assert.equal((await c.from('meetings').select('id').eq('id', 'nope').maybeSingle()).data, null);

  const counted = await c.from('meetings').select('id', { count: 'exact' }).limit(2);
  assert.deepEqual([counted.count, counted.data.length], [10, 2]);
  const head = await c.from('meetings').select('*', { count: 'exact', head: true }).eq('project_id', 'pa');
  assert.deepEqual([head.count, head.data], [5, null]);

  const rows = Array.from({ length: 1100 }, (_, i) => ({ id: `bulk${i}`, project_id: 'pa', title: 'bulk' }));
  assert.equal((await c.from('meetings').insert(rows)).error, null);
  const capped = await c.from('meetings').select('id', { count: 'exact' }).eq('title', 'bulk');
  assert.deepEqual([capped.data.length, capped.count], [1000, 1100]);
  await c.from('meetings').delete().eq('title', 'bulk');

  const up1 = await c.from('project_alerts').upsert({ project_id: 'pa', item_id: 'a1', alert_type: 'overdue', title: 'first' }, { onConflict: 'project_id,item_id,alert_type' }).select('title');
  const up2 = await c.from('project_alerts').upsert({ project_id: 'pa', item_id: 'a1', alert_type: 'overdue', title: 'second' }, { onConflict: 'project_id,item_id,alert_type' }).select('title');
  assert.deepEqual([up1.data, up2.data, up2.status], [[{ title: 'first' }], [{ title: 'second' }], 201]);
  assert.equal((await sql(`select count(*)::int as n from public.project_alerts`))[0].n, 1);
  const ignored = await c.from('project_alerts').upsert({ project_id: 'pa', item_id: 'a1', alert_type: 'overdue', title: 'third' }, { onConflict: 'project_id,item_id,alert_type', ignoreDuplicates: true }).select('title');
  assert.deepEqual(ignored.data, []);

  const withDefaults = await c.from('meetings').insert([{ id: 'n1', project_id: 'pa', title: 'a' }, { id: 'n2', project_id: 'pa' }], { defaultToNull: false }).select('id, title, status');
  assert.deepEqual(withDefaults.data, [{ id: 'n1', title: 'a', status: 'draft' }, { id: 'n2', title: '', status: 'draft' }]);

  const errors = [
    [await c.from('meetings').insert({ id: 'm01', project_id: 'pa' }), '23505', 409],
    [await c.from('meetings').insert({ project_id: 'no-such' }), '42501', 403],
    [await c.from('action_items').insert({ mom_id: 'd1', task: 'x', status: 'sideways' }), '23514', 400],
    [await c.from('nope').select('*'), 'PGRST205', 404],
    [await c.from('meetings').select('nope'), '42703', 400],
    [await c.from('meetings').select('id, nope(id)'), 'PGRST200', 400],
    [await c.from('meetings').update({ nope: 1 }).eq('id', 'm01'), 'PGRST204', 400],
    [await c.rpc('no_such_fn', {}), 'PGRST202', 404],
    [await c.from('meetings').select('id').eq('projects.name', 'Alpha'), 'PGRST108', 400],
    [await c.from('projects').select('id, ...meetings(id)'), 'PGRST119', 400],
  ];
  for (const [r, code, status] of errors) assert.deepEqual([r.error?.code, r.status], [code, status], JSON.stringify(r.error));
});

test('procedures: bodies, answers and refusals', async () => {
  await sql('select 1'); // as u1
  const early = await c.from('meetings').update({ processing_started_at: new Date().toISOString() }).eq('id', 'm00');
  assert.equal(early.error, null);
  const refused = await c.rpc('reset_stuck_meeting', { p_meeting_id: 'm00' });
  assert.deepEqual([refused.error?.code, refused.error?.message], ['P0001', 'Meeting has been processing for less than 7 minutes']);
  await c.from('meetings').update({ processing_started_at: new Date(Date.now() - 8 * 60000).toISOString() }).eq('id', 'm00');
  assert.deepEqual((await c.rpc('reset_stuck_meeting', { p_meeting_id: 'm00' })).data, { success: true });
  assert.equal((await c.rpc('reset_stuck_meeting', { p_meeting_id: 'm10' })).error?.code, 'P0002'); // the other user's

  assert.equal((await c.rpc('log_feature_usage', { p_feature_code: 'export', p_metadata: { n: 1 } })).error, null);
  assert.equal((await c.rpc('log_feature_usage', { p_feature_code: 'export', p_metadata: null })).status, 204);
  const usage = await srv.control('GET', 'rows/feature_usage');
  assert.deepEqual(usage.map((u) => [u.user_id, u.feature_code, u.use_count]), [['u1', 'export', 2]]);

  assert.deepEqual((await c.rpc('track_oauth_conversion', { p_user_id: 'u1', p_fingerprint: 'fp' })).data, true);
  assert.deepEqual((await c.rpc('track_oauth_conversion', { p_user_id: 'u1', p_fingerprint: 'fp' })).data, false);
  assert.equal((await c.rpc('track_oauth_conversion', { p_user_id: 'u2', p_fingerprint: 'fp' })).error?.code, '42501');
  const viaGet = await c.rpc('track_oauth_conversion', { p_user_id: 'u1', p_fingerprint: 'x' }, { get: true });
  assert.equal(viaGet.data, false);
});
