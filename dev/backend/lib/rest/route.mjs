// @ts-check
// The REST route: "/rest/v1/{table}" (GET, HEAD, POST, PATCH, DELETE) and
// "/rest/v1/rpc/{procedure}" (GET, HEAD, POST), answering with PostgREST's
// statuses, headers (Content-Range, Preference-Applied) and error bodies.
// The grammar is parsed, checked against the catalog and run as the caller.
import { bodyOfDbError, statusOfSqlState } from './errors.mjs';
import { GrammarError, parseQuery } from './grammar.mjs';
import { SchemaError, SqlBuilder } from './sql.mjs';
import { quoteIdent } from '../db.mjs';

/** The hosted project answers at most this many rows per read. */
export const MAX_ROWS = 1000;
const OBJECT = 'application/vnd.pgrst.object+json';

/** @typedef {import('../db.mjs').Database} Database */
/** @typedef {import('../db.mjs').Caller} Caller */
/** @typedef {{ status: number, headers?: Record<string, string>, body?: string }} Answer */

/** @param {number} status @param {string} code @param {string} message @param {string | null} [details] @param {string | null} [hint] @returns {Answer} */
function fail(status, code, message, details = null, hint = null) {
  return { status, headers: { 'content-type': 'application/json; charset=utf-8' }, body: JSON.stringify({ code, details, hint, message }) };
}

/** @param {string | undefined} header */
function parsePrefer(header) {
  /** @type {Record<string, string>} */
  const out = {};
  for (const part of String(header ?? '').split(',')) {
    const [k, v] = part.trim().split('=');
    if (k) out[k.trim()] = (v ?? '').trim();
  }
  return out;
}

/** "Range: 0-9" → {offset 0, limit 10}. @param {string | undefined} header */
function parseRangeHeader(header) {
  const m = /^(?:items=)?(\d+)-(\d*)$/.exec(String(header ?? '').trim());
  if (!m) return null;
  const from = Number(m[1]);
  return { offset: from, limit: m[2] === '' ? null : Math.max(0, Number(m[2]) - from + 1) };
}

/**
 * @param {{ db: Database, caller: Caller, method: string, path: string, params: [string, string][],
 *           headers: import('node:http').IncomingHttpHeaders, body: Buffer }} req
 * @returns {Promise<Answer>}
 */
export async function handleRest(req) {
  try {
    const rpc = /^\/rest\/v1\/rpc\/([^/]+)$/.exec(req.path);
    if (rpc) return await handleRpc(req, decodeURIComponent(rpc[1]));
    const m = /^\/rest\/v1\/([^/]+)$/.exec(req.path);
    if (!m) return fail(404, 'PGRST125', `Invalid path specified in request URL`);
    return await handleTable(req, decodeURIComponent(m[1]));
  } catch (err) {
    if (err instanceof GrammarError) return fail(400, 'PGRST100', err.message, err.details);
    if (err instanceof SchemaError) return fail(err.status, err.code, err.message, err.details, err.hint);
    const e = /** @type {any} */ (err);
    if (typeof e?.code === 'string' && e.code.length === 5) {
      return { ...fail(statusOfSqlState(e.code, req.caller.role === 'anon'), '', ''), body: JSON.stringify(bodyOfDbError(e)) };
    }
    throw err;
  }
}

/** @param {Parameters<typeof handleRest>[0]} req @param {string} table @returns {Promise<Answer>} */
async function handleTable(req, table) {
  const { db, caller, method, headers } = req;
  const q = parseQuery(req.params);
  const prefer = parsePrefer(/** @type {string | undefined} */ (headers.prefer));
  const wantsObject = String(headers.accept ?? '').startsWith(OBJECT);
  const countWanted = ['exact', 'planned', 'estimated'].includes(prefer.count);
  const b = new SqlBuilder(db.tables);
  b.table(table);

  if (method === 'GET' || method === 'HEAD') {
    const top = q.scopes.get('') ?? { limit: null, offset: null };
    const range = parseRangeHeader(/** @type {string | undefined} */ (headers.range));
    const offset = top.offset ?? range?.offset ?? 0;
    const asked = top.limit ?? range?.limit ?? null;
    const limit = Math.min(asked ?? MAX_ROWS, MAX_ROWS);
    const { sql, countSql } = b.read(table, q, { limit, offset });
    const { body, n, total } = await db.as(caller, async (tx) => {
      const r = /** @type {any} */ ((await tx.query(sql, b.params)).rows[0]);
      let all = null;
      if (countWanted) {
        const c = await tx.query(countSql, b.params.slice(0, countParams(countSql)));
        all = /** @type {any} */ (c.rows[0]).total;
      }
      return { body: /** @type {string} */ (r.body), n: /** @type {number} */ (r.n), total: all };
    });
    if (total !== null && offset > 0 && offset >= total && total > 0) {
      return { ...fail(416, 'PGRST103', 'Requested range not satisfiable', `An offset of ${offset} was requested, but there are only ${total} rows.`),
        headers: { 'content-type': 'application/json; charset=utf-8', 'content-range': `*/${total}` } };
    }
    /** @type {Record<string, string>} */
    const h = {
      'content-type': `${wantsObject ? OBJECT : 'application/json'}; charset=utf-8`,
      'content-range': `${n ? `${offset}-${offset + n - 1}` : '*'}/${total ?? '*'}`,
    };
    if (countWanted) h['preference-applied'] = `count=${prefer.count}`;
    if (wantsObject) {
      if (n !== 1) return fail(406, 'PGRST116', 'JSON object requested, multiple (or no) rows returned', `The result contains ${n} rows`);
      return { status: 200, headers: h, body: method === 'HEAD' ? '' : firstElement(body) };
    }
    const partial = total !== null && n < total;
    return { status: partial ? 206 : 200, headers: h, body: method === 'HEAD' ? '' : body };
  }

  const returning = prefer.return === 'representation';
  /** @type {string} */
  let sql;
  if (method === 'POST') {
    const rows = parseJsonBody(req.body, true, q.columns !== null);
    const resolution = prefer.resolution === 'merge-duplicates' ? 'merge' : prefer.resolution === 'ignore-duplicates' ? 'ignore' : null;
    sql = b.insert(table, rows, q, { missingDefault: prefer.missing === 'default', resolution, returning });
  } else if (method === 'PATCH') {
    const [patch] = parseJsonBody(req.body, false);
    sql = b.update(table, patch, q, returning);
  } else if (method === 'DELETE') {
    sql = b.delete(table, q, returning);
  } else {
    return fail(405, 'PGRST117', `Unsupported HTTP method: ${method}`);
  }
  const result = await db.as(caller, async (tx) => {
    const r = await tx.query(sql, b.params);
    if (!returning) return { body: '', n: r.affectedRows ?? 0 };
    const row = /** @type {any} */ (r.rows[0]);
    if (wantsObject && row.n !== 1) {
      // the hosted service rolls the change back when a single object was asked for
      throw Object.assign(new Error('rollback'), { singleObject: row.n });
    }
    return { body: /** @type {string} */ (row.body), n: /** @type {number} */ (row.n) };
  }).catch((err) => {
    if (err?.singleObject !== undefined) return { singleObject: /** @type {number} */ (err.singleObject) };
    throw err;
  });
  if ('singleObject' in result) {
    return fail(406, 'PGRST116', 'JSON object requested, multiple (or no) rows returned', `The result contains ${result.singleObject} rows`);
  }
  /** @type {Record<string, string>} */
  const h = { 'content-range': `${result.n ? `0-${result.n - 1}` : '*'}/${countWanted ? result.n : '*'}` };
  const applied = [prefer.return && `return=${prefer.return}`, prefer.resolution && `resolution=${prefer.resolution}`,
    prefer.missing && `missing=${prefer.missing}`, countWanted && `count=${prefer.count}`].filter(Boolean);
  if (applied.length) h['preference-applied'] = applied.join(', ');
  const created = method === 'POST' ? 201 : 200;
  if (!returning) return { status: method === 'POST' ? 201 : 204, headers: h, body: '' };
  h['content-type'] = `${wantsObject ? OBJECT : 'application/json'}; charset=utf-8`;
  return { status: created, headers: h, body: wantsObject ? firstElement(result.body) : result.body };
}

/** Parameters the count statement uses: those its text names. @param {string} sql */
function countParams(sql) {
  let max = 0;
  for (const m of sql.matchAll(/\$(\d+)/g)) max = Math.max(max, Number(m[1]));
  return max;
}

/** "[{...}]" (one element, as json_agg writes it) → "{...}". @param {string} arrayText */
function firstElement(arrayText) {
  return arrayText.trim().slice(1, -1).trim();
}

/** @param {Buffer} body @param {boolean} allowArray @param {boolean} [columnsGiven] @returns {Record<string, unknown>[]} */
function parseJsonBody(body, allowArray, columnsGiven = false) {
  let value;
  try {
    value = JSON.parse(body.toString('utf8') || 'null');
  } catch {
    throw new SchemaError(400, 'PGRST102', 'Empty or invalid json');
  }
  const rows = Array.isArray(value) && allowArray ? value : [value];
  if (!rows.every((r) => r !== null && typeof r === 'object' && !Array.isArray(r))) throw new SchemaError(400, 'PGRST102', 'Empty or invalid json');
  if (!allowArray && !Object.keys(rows[0]).length) throw new SchemaError(400, 'PGRST102', 'Empty or invalid json');
  if (allowArray && Array.isArray(value) && rows.length > 1 && !columnsGiven) {
    const keys = JSON.stringify(Object.keys(rows[0]).sort());
    if (!rows.every((r) => JSON.stringify(Object.keys(r).sort()) === keys)) {
      throw new SchemaError(400, 'PGRST102', 'All object keys must match');
    }
  }
  return rows;
}

/** @param {Parameters<typeof handleRest>[0]} req @param {string} name @returns {Promise<Answer>} */
async function handleRpc(req, name) {
  const { db, caller, method } = req;
  const proc = db.procedures.get(name);
  const argNames = new Set(proc?.args.map((a) => a.name) ?? []);
  /** @type {Record<string, unknown>} */
  let args = {};
  if (method === 'POST') {
    try {
      args = JSON.parse(req.body.toString('utf8') || '{}');
    } catch {
      return fail(400, 'PGRST102', 'Empty or invalid json');
    }
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return fail(400, 'PGRST102', 'Empty or invalid json');
  } else if (method === 'GET' || method === 'HEAD') {
    const q = parseQuery(req.params, { argNames });
    args = Object.fromEntries(q.args);
  } else {
    return fail(405, 'PGRST117', `Unsupported HTTP method: ${method}`);
  }
  const given = Object.keys(args);
  const missing = proc?.args.filter((a) => !a.hasDefault && !(a.name in args)) ?? [];
  if (!proc || given.some((k) => !argNames.has(k)) || missing.length) {
    return fail(404, 'PGRST202', `Could not find the function public.${name}(${given.sort().join(', ')}) in the schema cache`,
      `Searched for the function public.${name} with parameters ${given.sort().join(', ') || 'without parameters'} or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.`);
  }
  /** @type {unknown[]} */
  const params = [];
  const named = proc.args.filter((a) => a.name in args).map((a) => {
    const v = args[a.name];
    params.push(v === null ? null : typeof v === 'object' ? JSON.stringify(v) : String(v));
    return `${quoteIdent(a.name)} => $${params.length}::${a.type}`;
  });
  const call = `public.${quoteIdent(proc.name)}(${named.join(', ')})`;
  const sql = proc.returnsSet
    ? `select coalesce(json_agg(_r), '[]'::json)::text as body from ${call} _r`
    : `select to_json(${call})::text as body`;
  const body = await db.as(caller, async (tx) => /** @type {any} */ ((await tx.query(sql, params)).rows[0]).body);
  if (proc.returnType === 'void') return { status: 204, headers: {}, body: '' };
  return { status: 200, headers: { 'content-type': 'application/json; charset=utf-8' }, body: method === 'HEAD' ? '' : body ?? 'null' };
}
