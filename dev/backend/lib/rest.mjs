// The REST route "/rest/v1/{table}": the part of the hosted query interface the
// product uses. GET with "col=eq.value" filters and "select", PATCH with the same
// filters, a JSON object body and "Prefer: return=minimal|representation".
// Names are checked against the table's columns before they reach SQL; values
// are always bound parameters.
import { REST_TABLES } from './db.mjs';
import { sendJson } from './http.mjs';

const IDENT = /^[a-z_][a-z0-9_]*$/;

function restError(res, status, code, message) {
  sendJson(res, status, { code, details: null, hint: null, message });
}

function pgStatus(err, role) {
  if (err?.code === '42501') return role === 'anon' ? 401 : 403;
  return 400;
}

// Reads filters and select from the query; answers false when it already replied.
async function parseQuery(db, res, table, params) {
  const columns = await db.columnsOf(table);
  const where = [];
  const values = [];
  let select = '*';
  for (const [name, raw] of params) {
    if (name === 'select') {
      const wanted = raw.split(',').map((s) => s.trim()).filter(Boolean);
      if (wanted.length === 1 && wanted[0] === '*') continue;
      for (const c of wanted) {
        if (!IDENT.test(c) || !columns.has(c)) {
          restError(res, 400, '42703', `column ${table}.${c} does not exist`);
          return null;
        }
      }
      select = wanted.map((c) => `"${c}"`).join(', ');
      continue;
    }
    if (['order', 'limit', 'offset'].includes(name)) continue;
    if (!IDENT.test(name) || !columns.has(name)) {
      restError(res, 400, '42703', `column ${table}.${name} does not exist`);
      return null;
    }
    const m = /^eq\.(.*)$/s.exec(raw);
    if (!m) {
      restError(res, 400, 'PGRST100', `"failed to parse filter (${raw})" (line 1, column 1)`);
      return null;
    }
    values.push(m[1]);
    where.push(`"${name}"::text = $${values.length}`);
  }
  return { select, where, values, columns };
}

export async function handleRest({ db, auth, req, res, table, params, body }) {
  if (!REST_TABLES.includes(table)) {
    restError(res, 404, 'PGRST205', `Could not find the table 'public.${table}' in the schema cache`);
    return;
  }
  const q = await parseQuery(db, res, table, params);
  if (!q) return;
  const whereSql = q.where.length ? ` where ${q.where.join(' and ')}` : '';
  try {
    if (req.method === 'GET' || req.method === 'HEAD') {
      const rows = await db.as(auth.role, auth.userId, (tx) =>
        tx.query(`select ${q.select} from public.${table}${whereSql}`, q.values),
      );
      sendJson(res, 200, rows.rows);
      return;
    }
    if (req.method === 'PATCH') {
      let patch;
      try {
        patch = JSON.parse(body.toString('utf8'));
      } catch {
        restError(res, 400, 'PGRST102', 'Empty or invalid json');
        return;
      }
      if (patch === null || typeof patch !== 'object' || Array.isArray(patch) || !Object.keys(patch).length) {
        restError(res, 400, 'PGRST102', 'Empty or invalid json');
        return;
      }
      const sets = [];
      const values = [...q.values];
      for (const [k, v] of Object.entries(patch)) {
        if (!IDENT.test(k) || !q.columns.has(k)) {
          restError(res, 400, 'PGRST204', `Could not find the '${k}' column of '${table}' in the schema cache`);
          return;
        }
        values.push(v !== null && typeof v === 'object' ? JSON.stringify(v) : v);
        sets.push(`"${k}" = $${values.length}`);
      }
      const rows = await db.as(auth.role, auth.userId, (tx) =>
        tx.query(`update public.${table} set ${sets.join(', ')}${whereSql} returning ${q.select}`, values),
      );
      const prefer = String(req.headers.prefer ?? '');
      if (prefer.includes('return=representation')) sendJson(res, 200, rows.rows);
      else {
        res.writeHead(204);
        res.end();
      }
      return;
    }
    restError(res, 405, 'PGRST117', `Unsupported HTTP method: ${req.method}`);
  } catch (err) {
    restError(res, pgStatus(err, auth.role), err?.code ?? 'XX000', err?.message ?? String(err));
  }
}
