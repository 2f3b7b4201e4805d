// @ts-check
// Turns a parsed query into one parameterised SQL statement. Every name is
// looked up in the catalog first and quoted; every value is a bound parameter
// cast to the column's catalog type. Embedded resources become correlated
// subqueries, so the caller's row-level policies apply to them too. The
// statement answers the JSON text PostgREST would send and the row count.
import { quoteIdent } from '../db.mjs';
import { GrammarError } from './grammar.mjs';

/** @typedef {import('../db.mjs').Table} Table */
/** @typedef {import('./grammar.mjs').Query} Query */
/** @typedef {import('./grammar.mjs').SelectItem} SelectItem */
/** @typedef {import('./grammar.mjs').FilterNode} FilterNode */
/** @typedef {import('./grammar.mjs').ColumnRef} ColumnRef */
/** @typedef {import('./grammar.mjs').Scope} Scope */

/** A request the catalog refuses: carries the PostgREST code and status. */
export class SchemaError extends Error {
  /** @param {number} status @param {string} code @param {string} message @param {string | null} [hint] @param {string | null} [details] */
  constructor(status, code, message, hint = null, details = null) {
    super(message);
    this.status = status;
    this.code = code;
    this.hint = hint;
    this.details = details;
  }
}

/** Casts a select item may ask for: the name in the query → the SQL type. */
const CASTS = new Map(Object.entries({
  text: 'text', int: 'integer', int4: 'integer', integer: 'integer', int8: 'bigint', bigint: 'bigint',
  numeric: 'numeric', float8: 'double precision', float4: 'real', bool: 'boolean', boolean: 'boolean',
  json: 'json', jsonb: 'jsonb', date: 'date', timestamptz: 'timestamptz', timestamp: 'timestamp', uuid: 'uuid',
  varchar: 'varchar',
}));
const COMPARE = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=', like: 'like', ilike: 'ilike', match: '~', imatch: '~*' };
const RANGE = { cs: '@>', cd: '<@', ov: '&&', sl: '<<', sr: '>>', nxr: '&<', nxl: '&>', adj: '-|-' };
const FTS_FN = { fts: 'to_tsquery', plfts: 'plainto_tsquery', phfts: 'phraseto_tsquery', wfts: 'websearch_to_tsquery' };

export class SqlBuilder {
  /** @param {Map<string, Table>} tables */
  constructor(tables) {
    this.tables = tables;
    /** @type {unknown[]} */
    this.params = [];
    this.aliasSeq = 0;
  }

  /** @param {unknown} value */
  param(value) {
    this.params.push(value);
    return `$${this.params.length}`;
  }

  /** @param {string} name @returns {Table} */
  table(name) {
    const t = this.tables.get(name);
    if (!t) {
      throw new SchemaError(404, 'PGRST205', `Could not find the table 'public.${name}' in the schema cache`,
        `Perhaps you meant the table 'public.${closest(name, [...this.tables.keys()])}'`);
    }
    return t;
  }

  /** @param {Table} t @param {string} name */
  column(t, name) {
    const c = t.columns.get(name);
    if (!c) throw new SchemaError(400, '42703', `column ${t.name}.${name} does not exist`);
    return c;
  }

  /** A column reference as SQL and its type. @param {Table} t @param {string} alias @param {ColumnRef} ref */
  columnExpr(t, alias, ref) {
    const c = this.column(t, ref.name);
    let sql = `${alias}.${quoteIdent(c.name)}`;
    let type = c.type;
    for (const step of ref.json) {
      sql = `(${sql}${type === 'json' ? '::jsonb' : ''} ${step.op} ${this.param(step.key)})`;
      type = step.op === '->>' ? 'text' : 'jsonb';
    }
    return { sql, type };
  }

  /** The "expr as name" list of a select at one level. @param {Table} t @param {string} alias @param {SelectItem[]} items @param {string} path @param {Map<string, Scope>} scopes */
  selectList(t, alias, items, path, scopes) {
    /** @type {string[]} */
    const out = [];
    for (const item of items) {
      if (item.kind === 'star') out.push(`${alias}.*`);
      else if (item.kind === 'column') {
        if (item.column.name === 'count' && !t.columns.has('count') && item.column.json.length === 0) {
          throw new SchemaError(400, 'PGRST123', 'Use of aggregate functions is not allowed at the top level of a query');
        }
        const { sql } = this.columnExpr(t, alias, item.column);
        const cast = item.cast === null ? '' : `::${castType(item.cast)}`;
        const name = item.alias ?? item.column.json.at(-1)?.key ?? item.column.name;
        out.push(`${sql}${cast} as ${quoteIdent(name)}`);
      } else if (item.kind === 'count') out.push(`count(*) over () as ${quoteIdent(item.alias ?? 'count')}`);
      else out.push(...this.embedColumns(t, alias, item, path, scopes));
    }
    return out;
  }

  /** @param {Table} parent @param {Extract<SelectItem, { kind: 'embed' }>} item */
  relation(parent, item) {
    const child = this.tables.get(item.relation);
    if (!child) {
      throw new SchemaError(400, 'PGRST200', `Could not find a relationship between '${parent.name}' and '${item.relation}' in the schema cache`,
        null, `Searched for a foreign key relationship between '${parent.name}' and '${item.relation}' in the schema 'public', but no matches were found.`);
    }
    /** @type {{ many: boolean, on: (p: string, c: string) => string }[]} */
    const found = [];
    const hinted = (/** @type {import('../db.mjs').ForeignKey} */ fk) =>
      item.hint === null || fk.name === item.hint || fk.columns.includes(item.hint);
    for (const fk of child.foreignKeys) {
      if (fk.refTable === parent.name && hinted(fk)) {
        // a foreign key that is also unique makes a one-to-one relationship: an object, not a list
        const unique = child.uniqueKeys.some((k) => k.length === fk.columns.length && k.every((c) => fk.columns.includes(c)));
        found.push({ many: !unique, on: (p, c) => fk.columns.map((col, i) => `${c}.${quoteIdent(col)} = ${p}.${quoteIdent(fk.refColumns[i])}`).join(' and ') });
      }
    }
    for (const fk of parent.foreignKeys) {
      if (fk.refTable === child.name && hinted(fk) && !(child === parent && found.length)) {
        found.push({ many: false, on: (p, c) => fk.columns.map((col, i) => `${p}.${quoteIdent(col)} = ${c}.${quoteIdent(fk.refColumns[i])}`).join(' and ') });
      }
    }
    if (found.length === 0) {
      throw new SchemaError(400, 'PGRST200', `Could not find a relationship between '${parent.name}' and '${child.name}' in the schema cache`,
        `Perhaps you meant '${closest(child.name, [...this.tables.keys()])}' instead of '${child.name}'.`,
        `Searched for a foreign key relationship between '${parent.name}' and '${child.name}' in the schema 'public', but no matches were found.`);
    }
    if (found.length > 1) {
      throw new SchemaError(300, 'PGRST201', `Could not embed because more than one relationship was found for '${parent.name}' and '${child.name}'`,
        `Try changing '${child.name}' to one of the foreign keys, for example '${child.name}!${child.foreignKeys[0]?.name ?? ''}'.`);
    }
    return { child, ...found[0] };
  }

  /** @param {Table} parent @param {string} parentAlias @param {Extract<SelectItem, { kind: 'embed' }>} item @param {string} parentPath @param {Map<string, Scope>} scopes */
  embedColumns(parent, parentAlias, item, parentPath, scopes) {
    const name = item.alias ?? item.relation;
    const path = parentPath ? `${parentPath}.${name}` : name;
    const { child, many, on } = this.relation(parent, item);
    const a = `t${++this.aliasSeq}`;
    const scope = scopes.get(path);
    const where = [on(parentAlias, a), ...this.scopeWhere(child, a, item.select, path, scopes)];
    const onlyCount = item.select.length === 1 && (item.select[0].kind === 'count' ||
      (item.select[0].kind === 'column' && item.select[0].column.name === 'count' && !child.columns.has('count')));
    if (onlyCount) {
      const label = item.select[0].kind === 'count' ? item.select[0].alias ?? 'count' : 'count';
      const n = `(select count(*) from public.${quoteIdent(child.name)} ${a} where ${where.join(' and ')})`;
      return [`json_build_array(json_build_object(${this.param(label)}::text, ${n})) as ${quoteIdent(name)}`];
    }
    if (item.spread) {
      if (many) throw new SchemaError(400, 'PGRST119', `A spread operation on '${child.name}' is not possible`, null, 'Only to-one relationships can be spread');
      return this.selectList(child, a, item.select, path, scopes).map((col) => {
        const m = / as ("(?:[^"]|"")*")$/.exec(col);
        const label = m ? m[1] : '';
        return `(select ${col} from public.${quoteIdent(child.name)} ${a} where ${where.join(' and ')} limit 1) as ${label}`;
      });
    }
    const inner = `select ${this.selectList(child, a, item.select, path, scopes).join(', ')} from public.${quoteIdent(child.name)} ${a}` +
      ` where ${where.join(' and ')}${this.orderSql(child, a, scope)}${this.limitSql(scope?.limit ?? (many ? null : 1), scope?.offset ?? null)}`;
    const e = `e${this.aliasSeq}`;
    if (many) return [`coalesce((select json_agg(${e}) from (${inner}) ${e}), '[]'::json) as ${quoteIdent(name)}`];
    return [`(select row_to_json(${e}) from (${inner}) ${e}) as ${quoteIdent(name)}`];
  }

  /**
   * The conditions of one level: its own filters, plus an exists() for every
   * "!inner" embed below it (and for filters such as "projects=not.is.null").
   * @param {Table} t @param {string} alias @param {SelectItem[]} items @param {string} path @param {Map<string, Scope>} scopes
   */
  scopeWhere(t, alias, items, path, scopes) {
    /** @type {string[]} */
    const out = [];
    const embeds = new Map();
    for (const item of items) if (item.kind === 'embed') embeds.set(item.alias ?? item.relation, item);
    for (const f of scopes.get(path)?.filters ?? []) out.push(this.filterSql(t, alias, f, embeds, path, scopes));
    for (const [name, item] of embeds) {
      if (item.join !== 'inner') continue;
      out.push(this.existsSql(t, alias, item, path ? `${path}.${name}` : name, scopes));
    }
    for (const [scopePath] of scopes) {
      if (scopePath === '' || scopePath === path) continue;
      const parentPath = scopePath.includes('.') ? scopePath.slice(0, scopePath.lastIndexOf('.')) : '';
      const name = scopePath.slice(parentPath ? parentPath.length + 1 : 0);
      if (parentPath === path && !embeds.has(name)) {
        throw new SchemaError(400, 'PGRST108', `'${name}' is not an embedded resource in this request`,
          `Verify that '${name}' is included in the 'select' query parameter.`);
      }
    }
    return out;
  }

  /** @param {Table} parent @param {string} parentAlias @param {Extract<SelectItem, { kind: 'embed' }>} item @param {string} path @param {Map<string, Scope>} scopes */
  existsSql(parent, parentAlias, item, path, scopes) {
    const { child, on } = this.relation(parent, item);
    const a = `t${++this.aliasSeq}`;
    const where = [on(parentAlias, a), ...this.scopeWhere(child, a, item.select, path, scopes)];
    return `exists (select 1 from public.${quoteIdent(child.name)} ${a} where ${where.join(' and ')})`;
  }

  /** @param {Table} t @param {string} alias @param {FilterNode} f @param {Map<string, any>} embeds @param {string} path @param {Map<string, Scope>} scopes @returns {string} */
  filterSql(t, alias, f, embeds, path, scopes) {
    if (f.kind === 'logic') {
      const parts = f.children.map((c) => this.filterSql(t, alias, c, embeds, path, scopes));
      const joined = `(${parts.join(f.op === 'and' ? ' and ' : ' or ')})`;
      return f.negate ? `not ${joined}` : joined;
    }
    // "projects=is.null" / "projects=not.is.null": has no (has an) embedded row
    if (!t.columns.has(f.column.name) && embeds.has(f.column.name) && f.op === 'is' && f.column.json.length === 0) {
      if (f.value !== 'null' && f.value !== 'not_null') throw new GrammarError(`"failed to parse filter (${f.op}.${f.value})"`);
      const exists = this.existsSql(t, alias, embeds.get(f.column.name), path ? `${path}.${f.column.name}` : f.column.name, scopes);
      const wantsRow = (f.value === 'null') === f.negate;
      return wantsRow ? exists : `not ${exists}`;
    }
    const { sql: e, type } = this.columnExpr(t, alias, f.column);
    const cond = this.conditionSql(e, type, f);
    return f.negate ? `not (${cond})` : cond;
  }

  /** @param {string} e @param {string} type @param {import('./grammar.mjs').Condition} f */
  conditionSql(e, type, f) {
    const v = f.value;
    const one = (/** @type {string} */ x) => `${this.param(x)}::${type}`;
    if (f.op === 'is') {
      if (v === 'not_null') return `${e} is not null`;
      return `${e} is ${String(v)}`;
    }
    if (f.op === 'in') {
      const list = /** @type {string[]} */ (v);
      return list.length ? `${e} = any(array[${list.map(one).join(', ')}])` : 'false';
    }
    if (f.op === 'isdistinct') return `${e} is distinct from ${one(/** @type {string} */ (v))}`;
    if (f.op in FTS_FN) {
      const fn = FTS_FN[/** @type {keyof typeof FTS_FN} */ (f.op)];
      const cfg = f.config === null ? '' : `${this.param(f.config)}::regconfig, `;
      const doc = type === 'tsvector' ? e : `to_tsvector(${cfg}${e}::text)`;
      return `${doc} @@ ${fn}(${cfg}${this.param(v)})`;
    }
    if (f.op in RANGE) return `${e} ${RANGE[/** @type {keyof typeof RANGE} */ (f.op)]} ${one(/** @type {string} */ (v))}`;
    const op = COMPARE[/** @type {keyof typeof COMPARE} */ (f.op)];
    const textual = ['like', 'ilike', 'match', 'imatch'].includes(f.op);
    const lhs = textual ? `${e}::text` : e;
    const rhs = (/** @type {string} */ x) => (textual ? `${this.param(f.op.endsWith('like') ? x.replaceAll('*', '%') : x)}` : one(x));
    if (f.modifier) {
      const list = /** @type {string[]} */ (v);
      return `${lhs} ${op} ${f.modifier}(array[${list.map(rhs).join(', ')}]${textual ? '::text[]' : `::${type}[]`})`;
    }
    return `${lhs} ${op} ${rhs(/** @type {string} */ (v))}`;
  }

  /** @param {Table} t @param {string} alias @param {Scope | undefined} scope */
  orderSql(t, alias, scope) {
    if (!scope?.order.length) return '';
    const terms = scope.order.map((o) => {
      const { sql } = this.columnExpr(t, alias, o.column);
      return `${sql} ${o.dir}${o.nulls ? ` nulls ${o.nulls}` : ''}`;
    });
    return ` order by ${terms.join(', ')}`;
  }

  /** @param {number | null} limit @param {number | null} offset */
  limitSql(limit, offset) {
    return `${limit !== null ? ` limit ${this.param(limit)}::bigint` : ''}${offset ? ` offset ${this.param(offset)}::bigint` : ''}`;
  }

  /**
   * A read: the JSON array text of the rows ("body") and their number ("n"),
   * and a statement that counts every matching row ignoring limits.
   * @param {string} tableName @param {Query} q @param {{ limit: number | null, offset: number | null }} page
   */
  read(tableName, q, page) {
    const t = this.table(tableName);
    const where = this.scopeWhere(t, 't0', q.select, '', q.scopes);
    const whereSql = where.length ? ` where ${where.join(' and ')}` : '';
    const list = this.selectList(t, 't0', q.select, '', q.scopes).join(', ');
    const base = ` from public.${quoteIdent(t.name)} t0${whereSql}`;
    const sql = `select coalesce(json_agg(_r), '[]'::json)::text as body, count(*)::int as n from (select ${list}${base}` +
      `${this.orderSql(t, 't0', q.scopes.get(''))}${this.limitSql(page.limit, page.offset)}) _r`;
    const countSql = `select count(*)::int as total${base}`;
    return { sql, countSql };
  }

  /** Where clause of a write (filters only, no embeds). @param {Table} t @param {Query} q */
  writeWhere(t, q) {
    const where = (q.scopes.get('')?.filters ?? []).map((f) => this.filterSql(t, 't0', f, new Map(), '', q.scopes));
    return where.length ? ` where ${where.join(' and ')}` : '';
  }

  /** Wraps a data-changing statement (with "returning *") so it answers like a read. @param {Table} t @param {string} statement @param {Query} q */
  representation(t, statement, q) {
    const list = this.selectList(t, 't0', q.select, '', q.scopes).join(', ');
    // t0.*: an update also reads the patch record, whose columns would repeat the row's.
    return `with _m as (${statement} returning t0.*) select coalesce(json_agg(_r), '[]'::json)::text as body, count(*)::int as n from (select ${list} from _m t0) _r`;
  }

  /**
   * @param {string} tableName @param {Record<string, unknown>[]} rows @param {Query} q
   * @param {{ missingDefault: boolean, resolution: 'merge' | 'ignore' | null, returning: boolean }} opts
   */
  insert(tableName, rows, q, opts) {
    const t = this.table(tableName);
    const cols = q.columns ?? [...new Set(rows.flatMap((r) => Object.keys(r)))];
    for (const c of cols) if (!t.columns.has(c)) throw new SchemaError(400, 'PGRST204', `Could not find the '${c}' column of '${t.name}' in the schema cache`);
    const rowType = `null::public.${quoteIdent(t.name)}`;
    const values = rows.map((r) => {
      const p = this.param(JSON.stringify(r));
      return `(${cols.map((c) => (c in r ? `(json_populate_record(${rowType}, ${p}::json)).${quoteIdent(c)}` : opts.missingDefault ? 'default' : 'null')).join(', ')})`;
    });
    let statement = cols.length
      ? `insert into public.${quoteIdent(t.name)} as t0 (${cols.map(quoteIdent).join(', ')}) values ${values.join(', ')}`
      : `insert into public.${quoteIdent(t.name)} as t0 default values`;
    if (opts.resolution) {
      const target = q.onConflict ?? t.primaryKey;
      for (const c of target) this.column(t, c);
      const updates = cols.filter((c) => !target.includes(c)).map((c) => `${quoteIdent(c)} = excluded.${quoteIdent(c)}`);
      statement += ` on conflict (${target.map(quoteIdent).join(', ')}) ` +
        (opts.resolution === 'ignore' || !updates.length ? 'do nothing' : `do update set ${updates.join(', ')}`);
    }
    return opts.returning ? this.representation(t, statement, q) : statement;
  }

  /** @param {string} tableName @param {Record<string, unknown>} patch @param {Query} q @param {boolean} returning */
  update(tableName, patch, q, returning) {
    const t = this.table(tableName);
    const cols = Object.keys(patch);
    for (const c of cols) if (!t.columns.has(c)) throw new SchemaError(400, 'PGRST204', `Could not find the '${c}' column of '${t.name}' in the schema cache`);
    const p = this.param(JSON.stringify(patch));
    const sets = cols.map((c) => `${quoteIdent(c)} = _v.${quoteIdent(c)}`).join(', ');
    const statement = `update public.${quoteIdent(t.name)} t0 set ${sets} from json_populate_record(null::public.${quoteIdent(t.name)}, ${p}::json) _v${this.writeWhere(t, q)}`;
    return returning ? this.representation(t, statement, q) : statement;
  }

  /** @param {string} tableName @param {Query} q @param {boolean} returning */
  delete(tableName, q, returning) {
    const t = this.table(tableName);
    const statement = `delete from public.${quoteIdent(t.name)} t0${this.writeWhere(t, q)}`;
    return returning ? this.representation(t, statement, q) : statement;
  }
}

/** @param {string} name */
function castType(name) {
  const t = CASTS.get(name);
  if (!t) throw new SchemaError(400, '42704', `type "${name}" does not exist`);
  return t;
}

/** The known name nearest to `name` (for hints). @param {string} name @param {string[]} names */
function closest(name, names) {
  let best = names[0] ?? '';
  let bestScore = Infinity;
  for (const n of names) {
    const score = distance(name, n);
    if (score < bestScore) [best, bestScore] = [n, score];
  }
  return best;
}

/** @param {string} a @param {string} b */
function distance(a, b) {
  const d = Array.from({ length: b.length + 1 }, (_, i) => i);
  for (let i = 1; i <= a.length; i += 1) {
    let prev = d[0];
    d[0] = i;
    for (let j = 1; j <= b.length; j += 1) {
      const tmp = d[j];
      d[j] = Math.min(d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] === b[j - 1] ? 0 : 1));
      prev = tmp;
    }
  }
  return d[b.length];
}
