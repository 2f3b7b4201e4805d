// @ts-check
// Bench: a list of 1000 meetings with their project embedded, read through
// the stand-in's REST route (HTTP, grammar, SQL, JSON) against the same SQL
// run directly on its database as the same user. Prints both times and the
// ratio (goal: under 2x). Not part of the tests.
//
//   node bench/list-meetings.mjs [rounds]
import { startServer } from '../lib/app.mjs';
import { PUBLISHABLE_KEY } from '../lib/credentials.mjs';

const rounds = Number(process.argv[2] ?? 20);
const srv = await startServer({ port: 0 });
const s = srv.standIn;
const meetings = Array.from({ length: 1000 }, (_, i) => ({
  id: `m${i}`, user_id: 'u1', project_id: `p${i % 10}`, title: `Meeting ${i}`, meeting_date: new Date(Date.UTC(2026, 0, 1) + i * 3600000).toISOString(),
}));
await s.db.seed({
  users: [{ id: 'u1' }],
  projects: Array.from({ length: 10 }, (_, i) => ({ id: `p${i}`, user_id: 'u1', name: `Project ${i}` })),
  meetings,
});
const session = s.auth.sessions.issue(s.auth.sessions.create('u1', 'password'), { email: '' }, `${srv.url}/auth/v1`);
const caller = { role: /** @type {'authenticated'} */ ('authenticated'), userId: 'u1', claims: { sub: 'u1', role: 'authenticated' } };
const url = `${srv.url}/rest/v1/meetings?select=id,title,meeting_date,projects(id,name)&order=meeting_date.desc&limit=1000`;
const direct = `select coalesce(json_agg(r), '[]')::text as body from (select m.id, m.title, m.meeting_date,
  (select row_to_json(p) from (select p.id, p.name from public.projects p where p.id = m.project_id) p) as projects
  from public.meetings m order by m.meeting_date desc limit 1000) r`;

async function viaStandIn() {
  const r = await fetch(url, { headers: { apikey: PUBLISHABLE_KEY, authorization: `Bearer ${session.access_token}` } });
  const rows = await r.json();
  if (rows.length !== 1000) throw new Error(`got ${rows.length} rows`);
}
async function viaDatabase() {
  const r = await s.db.as(caller, (tx) => tx.query(direct));
  const rows = JSON.parse(/** @type {any} */ (r.rows[0]).body);
  if (rows.length !== 1000) throw new Error(`got ${rows.length} rows`);
}
/** @param {() => Promise<void>} fn */
async function time(fn) {
  await fn(); // warm up
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < rounds; i += 1) await fn();
  return Number(process.hrtime.bigint() - t0) / 1e6 / rounds;
}
// interleave the two so that a busy machine slows both alike
let standIn = 0;
let database = 0;
for (let i = 0; i < 3; i += 1) {
  standIn += await time(viaStandIn);
  database += await time(viaDatabase);
}
console.log(`stand-in ${(standIn / 3).toFixed(1)} ms, database ${(database / 3).toFixed(1)} ms per list of 1000; ratio ${(standIn / database).toFixed(2)}x (goal < 2x)`);
await srv.close();
