// @ts-check
// The query grammar of the REST route, parsed into a plain tree with no SQL in
// it: the select list with embedded resources, filters (with and/or/not trees),
// ordering, limits and the write options, each scoped to the top-level table
// or to an embedded resource by its path ("projects.name=eq.x" filters the
// embed "projects"). Anything the grammar does not admit is a GrammarError.

export class GrammarError extends Error {
  /** @param {string} message @param {string} [details] */
  constructor(message, details) {
    super(message);
    this.details = details ?? null;
  }
}

/** @typedef {{ op: '->' | '->>', key: string }} JsonStep */
/** @typedef {{ name: string, json: JsonStep[] }} ColumnRef */
/**
 * @typedef {{ kind: 'star' }
 *   | { kind: 'column', column: ColumnRef, alias: string | null, cast: string | null }
 *   | { kind: 'count', alias: string | null }
 *   | { kind: 'embed', relation: string, alias: string | null, hint: string | null,
 *       join: 'inner' | 'left' | null, spread: boolean, select: SelectItem[] }} SelectItem
 */
/**
 * @typedef {{ kind: 'cond', column: ColumnRef, negate: boolean, op: string,
 *             modifier: 'any' | 'all' | null, config: string | null, value: string | string[] }} Condition
 * @typedef {{ kind: 'logic', op: 'and' | 'or', negate: boolean, children: FilterNode[] }} Logic
 * @typedef {Condition | Logic} FilterNode
 */
/** @typedef {{ column: ColumnRef, dir: 'asc' | 'desc', nulls: 'first' | 'last' | null }} OrderTerm */
/**
 * @typedef {{ filters: FilterNode[], order: OrderTerm[], limit: number | null, offset: number | null }} Scope
 * @typedef {{ select: SelectItem[], scopes: Map<string, Scope>, onConflict: string[] | null,
 *             columns: string[] | null, args: [string, string][] }} Query
 */

export const OPERATORS = new Set([
  'eq', 'neq', 'gt', 'gte', 'lt', 'lte', 'like', 'ilike', 'match', 'imatch', 'in', 'is', 'isdistinct',
  'fts', 'plfts', 'phfts', 'wfts', 'cs', 'cd', 'ov', 'sl', 'sr', 'nxr', 'nxl', 'adj',
]);
const QUANTIFIABLE = new Set(['eq', 'neq', 'gt', 'gte', 'lt', 'lte', 'like', 'ilike', 'match', 'imatch']);
const FTS = new Set(['fts', 'plfts', 'phfts', 'wfts']);
const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
const RESERVED = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns', 'or', 'and', 'not.or', 'not.and']);

/** Splits on `sep` outside parentheses and double quotes. @param {string} text @param {string} sep */
export function splitTopLevel(text, sep = ',') {
  /** @type {string[]} */
  const out = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '\\') i += 1;
      else if (c === '"') quoted = false;
    } else if (c === '"') quoted = true;
    else if (c === '(') depth += 1;
    else if (c === ')') {
      depth -= 1;
      if (depth < 0) throw new GrammarError(`unexpected ")" in ${text}`);
    } else if (c === sep && depth === 0) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  if (depth !== 0 || quoted) throw new GrammarError(`unbalanced parentheses or quotes in ${text}`);
  out.push(text.slice(start));
  return out;
}

/** "a->b->>c" → {name a, json [-> b, ->> c]}. @param {string} text @returns {ColumnRef} */
export function parseColumnRef(text) {
  const parts = text.split(/(->>|->)/);
  const name = parts[0].trim();
  if (!NAME.test(name)) throw new GrammarError(`"${text}" is not a column name`);
  /** @type {JsonStep[]} */
  const json = [];
  for (let i = 1; i < parts.length; i += 2) {
    const key = parts[i + 1];
    if (!key) throw new GrammarError(`empty JSON key in ${text}`);
    json.push({ op: /** @type {'->' | '->>'} */ (parts[i]), key });
  }
  return { name, json };
}

/** @param {string} text @returns {SelectItem[]} */
export function parseSelect(text) {
  const trimmed = text.trim();
  if (trimmed === '') return [{ kind: 'star' }];
  return splitTopLevel(trimmed).map((raw) => parseSelectItem(raw.trim()));
}

/** @param {string} raw @returns {SelectItem} */
function parseSelectItem(raw) {
  if (raw === '') throw new GrammarError('empty item in select');
  if (raw === '*') return { kind: 'star' };
  let text = raw;
  let spread = false;
  if (text.startsWith('...')) {
    spread = true;
    text = text.slice(3);
  }
  let alias = null;
  const colon = /^([A-Za-z_][A-Za-z0-9_]*):(?!:)/.exec(text);
  if (colon) {
    alias = colon[1];
    text = text.slice(colon[0].length);
  }
  const paren = text.indexOf('(');
  if (paren >= 0) {
    if (!text.endsWith(')')) throw new GrammarError(`"${raw}" is not a valid embed`);
    const head = text.slice(0, paren);
    const inner = text.slice(paren + 1, -1);
    if (head === 'count' && inner.trim() === '') return { kind: 'count', alias };
    const [relation, ...marks] = head.split('!');
    if (!NAME.test(relation)) throw new GrammarError(`"${relation}" is not a relation name`);
    let hint = null;
    /** @type {'inner' | 'left' | null} */
    let join = null;
    for (const m of marks) {
      if (m === 'inner' || m === 'left') join = m;
      else if (NAME.test(m) && hint === null) hint = m;
      else throw new GrammarError(`"${m}" is not a valid embed hint`);
    }
    return { kind: 'embed', relation, alias, hint, join, spread, select: parseSelect(inner) };
  }
  if (spread) throw new GrammarError(`spread "${raw}" needs an embedded resource`);
  let cast = null;
  const castAt = text.lastIndexOf('::');
  if (castAt >= 0) {
    cast = text.slice(castAt + 2).trim();
    text = text.slice(0, castAt);
    if (!NAME.test(cast)) throw new GrammarError(`"${cast}" is not a type name`);
  }
  if (text === 'count' && alias === null && cast === null) return { kind: 'column', column: { name: 'count', json: [] }, alias, cast };
  return { kind: 'column', column: parseColumnRef(text), alias, cast };
}

/** "[not.]op[(mod)].value" → condition fields. @param {string} text */
export function parseOperation(text) {
  let rest = text;
  let negate = false;
  if (rest.startsWith('not.')) {
    negate = true;
    rest = rest.slice(4);
  }
  const m = /^([a-z]+)(?:\(([^)]*)\))?\./.exec(rest);
  if (!m || !OPERATORS.has(m[1])) throw new GrammarError(`"failed to parse filter (${text})"`, `unknown operator in ${text}`);
  const op = m[1];
  let modifier = null;
  let config = null;
  if (m[2] !== undefined) {
    if (FTS.has(op)) config = m[2];
    else if ((m[2] === 'any' || m[2] === 'all') && QUANTIFIABLE.has(op)) modifier = /** @type {'any' | 'all'} */ (m[2]);
    else throw new GrammarError(`"failed to parse filter (${text})"`);
    if (config !== null && !NAME.test(config)) throw new GrammarError(`"${config}" is not a text search configuration`);
  }
  const raw = rest.slice(m[0].length);
  /** @type {string | string[]} */
  let value = raw;
  if (op === 'in') value = parseList(raw, '(', ')');
  else if (modifier) value = parseList(raw, '{', '}');
  else if (op === 'is') {
    const v = raw.toLowerCase();
    if (!['null', 'true', 'false', 'unknown', 'not_null'].includes(v)) {
      throw new GrammarError(`"failed to parse filter (${text})"`, 'is needs null, true, false or unknown');
    }
    value = v;
  }
  return { negate, op, modifier: /** @type {'any' | 'all' | null} */ (modifier), config, value };
}

/** "(a,"b,c",d)" → ["a", "b,c", "d"]. @param {string} raw @param {string} open @param {string} close */
function parseList(raw, open, close) {
  if (!raw.startsWith(open) || !raw.endsWith(close)) throw new GrammarError(`"failed to parse filter (${raw})"`, `a list needs ${open}...${close}`);
  const body = raw.slice(1, -1);
  if (body === '') return [];
  return splitTopLevel(body).map(unquote);
}

/** @param {string} s */
function unquote(s) {
  const t = s;
  if (t.length >= 2 && t.startsWith('"') && t.endsWith('"')) return t.slice(1, -1).replace(/\\(.)/g, '$1');
  return t;
}

/** One filter "key=value" outside a logic tree. @param {string} column @param {string} value @returns {Condition} */
export function parseCondition(column, value) {
  return { kind: 'cond', column: parseColumnRef(column), ...parseOperation(value) };
}

/** "(a.eq.1,or(b.gt.2,c.is.null))" under "or"/"and". @param {'and' | 'or'} op @param {boolean} negate @param {string} text @returns {Logic} */
export function parseLogic(op, negate, text) {
  if (!text.startsWith('(') || !text.endsWith(')')) throw new GrammarError(`"failed to parse logic tree (${text})"`);
  const children = splitTopLevel(text.slice(1, -1)).map((part) => parseLogicChild(part.trim()));
  if (!children.length) throw new GrammarError(`"failed to parse logic tree (${text})"`);
  return { kind: 'logic', op, negate, children };
}

/** @param {string} part @returns {FilterNode} */
function parseLogicChild(part) {
  const m = /^(not\.)?(and|or)(\(.*\))$/s.exec(part);
  if (m) return parseLogic(/** @type {'and' | 'or'} */ (m[2]), Boolean(m[1]), m[3]);
  // column.op.value; a JSON path may sit in the column ("data->>x.eq.1")
  const dot = part.search(/\.(not\.)?[a-z]+(\([^)]*\))?\./);
  if (dot <= 0) throw new GrammarError(`"failed to parse logic tree (${part})"`);
  const cond = parseCondition(part.slice(0, dot), part.slice(dot + 1));
  if (typeof cond.value === 'string') cond.value = unquote(cond.value);
  return cond;
}

/** "a.desc.nullslast,b" → terms. @param {string} text @returns {OrderTerm[]} */
export function parseOrder(text) {
  return splitTopLevel(text).map((raw) => {
    const parts = raw.trim().split('.');
    const column = parseColumnRef(parts[0]);
    /** @type {'asc' | 'desc'} */
    let dir = 'asc';
    /** @type {'first' | 'last' | null} */
    let nulls = null;
    for (const p of parts.slice(1)) {
      if (p === 'asc' || p === 'desc') dir = p;
      else if (p === 'nullsfirst') nulls = 'first';
      else if (p === 'nullslast') nulls = 'last';
      else throw new GrammarError(`"failed to parse order (${raw})"`);
    }
    return { column, dir, nulls };
  });
}

/** @param {string} key @param {string} text */
function parseCount(key, text) {
  if (!/^\d+$/.test(text)) throw new GrammarError(`"failed to parse ${key} parameter (${text})"`);
  return Number(text);
}

/**
 * The whole query string. `argNames` (a procedure's arguments) are taken out
 * as arguments instead of filters.
 * @param {[string, string][]} params @param {{ argNames?: Set<string> }} [options] @returns {Query}
 */
export function parseQuery(params, { argNames } = {}) {
  /** @type {Query} */
  const q = { select: [{ kind: 'star' }], scopes: new Map(), onConflict: null, columns: null, args: [] };
  /** @param {string} path */
  const scope = (path) => {
    let s = q.scopes.get(path);
    if (!s) {
      s = { filters: [], order: [], limit: null, offset: null };
      q.scopes.set(path, s);
    }
    return s;
  };
  scope('');
  for (const [key, value] of params) {
    if (key === 'select') {
      q.select = parseSelect(value);
      continue;
    }
    if (key === 'on_conflict') {
      q.onConflict = value.split(',').map((c) => c.trim());
      if (!q.onConflict.every((c) => NAME.test(c))) throw new GrammarError(`"failed to parse on_conflict (${value})"`);
      continue;
    }
    if (key === 'columns') {
      q.columns = value.split(',').map((c) => c.trim().replace(/^"(.*)"$/, '$1'));
      if (!q.columns.every((c) => NAME.test(c))) throw new GrammarError(`"failed to parse columns parameter (${value})"`);
      continue;
    }
    if (argNames?.has(key)) {
      q.args.push([key, value]);
      continue;
    }
    // "a.b.order" scopes "order" to the embed path "a.b"; a filter's last part is its column
    const { path, last } = splitPath(key);
    const s = scope(path);
    if (last === 'order') s.order.push(...parseOrder(value));
    else if (last === 'limit') s.limit = parseCount('limit', value);
    else if (last === 'offset') s.offset = parseCount('offset', value);
    else if (last === 'or' || last === 'and') s.filters.push(parseLogic(last, false, value));
    else if (last === 'not.or' || last === 'not.and') s.filters.push(parseLogic(/** @type {'and' | 'or'} */ (last.slice(4)), true, value));
    else s.filters.push(parseCondition(last, value));
  }
  return q;
}

/** "a.b.col" → {path "a.b", last "col"}; "not.or" and JSON paths stay whole. @param {string} key */
function splitPath(key) {
  const arrow = key.indexOf('->');
  const head = arrow >= 0 ? key.slice(0, arrow) : key;
  const tail = arrow >= 0 ? key.slice(arrow) : '';
  const parts = head.split('.');
  let lastParts = 1;
  if (parts.length >= 2 && parts[parts.length - 2] === 'not' && ['or', 'and'].includes(parts[parts.length - 1])) lastParts = 2;
  const path = parts.slice(0, parts.length - lastParts).join('.');
  const last = parts.slice(parts.length - lastParts).join('.') + tail;
  if (!RESERVED.has(last) && !NAME.test(last.split('->')[0])) throw new GrammarError(`"${key}" is not a valid filter`);
  return { path, last };
}
