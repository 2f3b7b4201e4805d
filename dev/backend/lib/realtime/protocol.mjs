// @ts-check
// The realtime socket's wire format (Phoenix channels): version 1.0.0 sends
// {topic, event, payload, ref, join_ref} objects, 2.0.0 the array
// [join_ref, ref, topic, event, payload]. Also the change feed's row filter
// ("column=op.value") and how a row is matched against it.

/** @typedef {{ topic: string, event: string, payload: any, ref: string | null, joinRef: string | null }} Message */

/** @param {string} vsn @param {string} text @returns {Message | null} */
export function decode(vsn, text) {
  let v;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (vsn.startsWith('2') && Array.isArray(v) && v.length === 5) {
    return { joinRef: v[0], ref: v[1], topic: String(v[2]), event: String(v[3]), payload: v[4] ?? {} };
  }
  if (v && typeof v === 'object' && !Array.isArray(v) && typeof v.topic === 'string') {
    return { topic: v.topic, event: String(v.event), payload: v.payload ?? {}, ref: v.ref ?? null, joinRef: v.join_ref ?? null };
  }
  return null;
}

/** @param {string} vsn @param {Message} m */
export function encode(vsn, m) {
  if (vsn.startsWith('2')) return JSON.stringify([m.joinRef, m.ref, m.topic, m.event, m.payload]);
  return JSON.stringify({ topic: m.topic, event: m.event, payload: m.payload, ref: m.ref, join_ref: m.joinRef });
}

const FILTER_OPS = new Set(['eq', 'neq', 'lt', 'lte', 'gt', 'gte', 'in']);

/** "project_id=eq.p1" → {column, op, value}; null for no filter; throws for a bad one. @param {string | undefined} text */
export function parseRowFilter(text) {
  if (text === undefined || text === null || text === '') return null;
  const m = /^([A-Za-z_][A-Za-z0-9_]*)=([a-z]+)\.(.*)$/s.exec(text);
  if (!m || !FILTER_OPS.has(m[2])) throw new Error(`invalid filter: ${text}`);
  const values = m[2] === 'in' ? m[3].replace(/^\(|\)$/g, '').split(',').map((s) => s.trim().replace(/^"(.*)"$/, '$1')) : [m[3]];
  return { column: m[1], op: m[2], values };
}

/** @param {{ column: string, op: string, values: string[] } | null} f @param {Record<string, unknown> | null} row */
export function rowMatches(f, row) {
  if (!f) return true;
  if (!row || !(f.column in row)) return false;
  const cell = row[f.column];
  if (cell === null || cell === undefined) return false;
  const text = typeof cell === 'object' ? JSON.stringify(cell) : String(cell);
  const want = f.values[0];
  const num = Number(text);
  const cmp = Number.isFinite(num) && Number.isFinite(Number(want)) ? num - Number(want) : text < want ? -1 : text > want ? 1 : 0;
  switch (f.op) {
    case 'eq': return text === want;
    case 'neq': return text !== want;
    case 'lt': return cmp < 0;
    case 'lte': return cmp <= 0;
    case 'gt': return cmp > 0;
    case 'gte': return cmp >= 0;
    case 'in': return f.values.includes(text);
    default: return false;
  }
}
