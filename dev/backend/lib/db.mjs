// @ts-check
// The stand-in's database: one PGlite (Postgres in process) per server, loaded
// from the ordered SQL files in ../schema. Every request runs in its own
// transaction as the role and claims its credentials give, so the row-level
// policies of the schema decide what a caller sees. Also reads the catalog
// (tables, columns, foreign keys, procedures) that the REST route checks names
// against, and seeds rows for tests as the superuser.
import { PGlite } from '@electric-sql/pglite';
import { createHash } from 'node:crypto';
import { readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SCHEMA_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'schema');
const IDENT = /^[a-z_][a-z0-9_]*$/;

/** @typedef {{ name: string, type: string, isArray: boolean, hasDefault: boolean, nullable: boolean }} Column */
/** @typedef {{ name: string, columns: string[], refTable: string, refColumns: string[], table: string }} ForeignKey */
/** @typedef {{ name: string, columns: Map<string, Column>, primaryKey: string[], uniqueKeys: string[][], foreignKeys: ForeignKey[] }} Table */
/** @typedef {{ name: string, args: { name: string, type: string, hasDefault: boolean }[], returnsSet: boolean, returnType: string }} Procedure */
/** @typedef {{ role: 'anon' | 'authenticated', userId: string | null, claims: Record<string, unknown> }} Caller */
/** @typedef {import('@electric-sql/pglite').Transaction} Tx */

export class SeedError extends Error {}

export class Database {
  /** @param {PGlite} pg @param {Map<string, Table>} tables @param {Map<string, Procedure>} procedures */
  constructor(pg, tables, procedures) {
    this.pg = pg;
    this.tables = tables;
    this.procedures = procedures;
    /** Tables in an order where each comes after those it references. */
    this.insertOrder = dependencyOrder(tables);
  }

  static async open() {
    const pg = await openWithSchema();
    await pg.exec(`set timezone = 'UTC'`);
    const db = new Database(pg, await readTables(pg), await readProcedures(pg));
    await db.reset();
    return db;
  }

  async close() {
    await this.pg.close();
  }

  /**
   * Empties every table (deletes run far faster than truncation in PGlite),
   * with triggers off so that no change is announced, and puts back the
   * default settings row.
   */
  async reset() {
    const deletes = [...this.insertOrder].reverse().map((t) => `delete from public.${quoteIdent(t)};`).join('\n');
    await this.pg.transaction(async (tx) => {
      await tx.exec(`set local session_replication_role = replica;
        ${deletes}
        delete from storage.objects;
        delete from auth.users;
        insert into public.system_settings (key, value) values ('maintenance_mode_enabled', 'false'::jsonb);`);
    });
  }

  /**
   * Runs fn(tx) in a transaction as the caller. The claims become
   * request.jwt.claims (read by auth.jwt()) and their "sub" auth.uid().
   * @template T @param {Caller} caller @param {(tx: Tx) => Promise<T>} fn @returns {Promise<T>}
   */
  async as(caller, fn) {
    return this.pg.transaction(async (tx) => {
      await tx.query(
        `select set_config('request.jwt.claim.sub', $1, true), set_config('request.jwt.claims', $2, true)`,
        [caller.userId ?? '', JSON.stringify(caller.claims ?? { role: caller.role })],
      );
      await tx.exec(caller.role === 'authenticated' ? 'set local role authenticated' : 'set local role anon');
      return fn(tx);
    });
  }

  /** Runs fn(tx) in a transaction with the owner's rights (functions, storage bookkeeping). @template T @param {(tx: Tx) => Promise<T>} fn @returns {Promise<T>} */
  async asService(fn) {
    return this.pg.transaction(fn);
  }

  /**
   * Inserts rows as the superuser, bypassing the policies, tables in
   * dependency order whatever the order of `byTable`. "users" are auth users;
   * a project's legacy "owner_id" is its user_id.
   * @param {Record<string, Record<string, unknown>[]>} byTable
   */
  async seed(byTable) {
    const order = ['users', ...this.insertOrder, 'storage_objects'];
    for (const name of Object.keys(byTable)) {
      if (!order.includes(name)) throw new SeedError(`unknown table ${name}`);
    }
    for (const name of order) {
      for (let row of byTable[name] ?? []) {
        if (row === null || typeof row !== 'object') throw new SeedError(`bad row for ${name}`);
        if (name === 'projects' && 'owner_id' in row) {
          const { owner_id: owner, ...restOfRow } = row;
          row = { user_id: owner, ...restOfRow };
        }
        const keys = Object.keys(row);
        if (!keys.length || !keys.every((k) => IDENT.test(k))) throw new SeedError(`bad row for ${name}`);
        const values = keys.map((k) => (row[k] !== null && typeof row[k] === 'object' && !Array.isArray(row[k])
          ? JSON.stringify(row[k]) : row[k]));
        const params = keys.map((_, i) => `$${i + 1}`).join(', ');
        try {
          await this.pg.query(
            `insert into ${qualified(name)} (${keys.map(quoteIdent).join(', ')}) values (${params}) on conflict do nothing`,
            values,
          );
        } catch (err) {
          throw new SeedError(`${name}: ${/** @type {Error} */ (err).message}`);
        }
      }
    }
  }

  /** @param {string} name */
  async selectAll(name) {
    if (name !== 'users' && name !== 'storage_objects' && !this.tables.has(name)) throw new SeedError(`unknown table ${name}`);
    return (await this.pg.query(`select * from ${qualified(name)}`)).rows;
  }
}

/**
 * A database with the schema loaded. Creating a cluster and loading the schema
 * takes seconds, so the result is kept as a data-folder image in the temporary
 * folder, keyed by the schema's text and the PGlite version, and later starts
 * load that image.
 */
async function openWithSchema() {
  const files = (await readdir(SCHEMA_DIR)).filter((f) => f.endsWith('.sql')).sort();
  const texts = await Promise.all(files.map((f) => readFile(path.join(SCHEMA_DIR, f), 'utf8')));
  const hash = createHash('sha256');
  // an image is only good for the database build that wrote it
  const pglite = await readFile(path.join(SCHEMA_DIR, '..', 'node_modules', '@electric-sql', 'pglite', 'package.json'), 'utf8').catch(() => '');
  hash.update(String(JSON.parse(pglite || '{}').version)).update('\0');
  for (const t of texts) hash.update(t).update('\0');
  const image = path.join(tmpdir(), `quorvel-standin-schema-${hash.digest('hex').slice(0, 16)}.tar.gz`);
  try {
    const bytes = await readFile(image);
    return await PGlite.create({ loadDataDir: new Blob([bytes]) });
  } catch {
    // no image yet, or an unreadable one: build it
  }
  const pg = await PGlite.create();
  for (const t of texts) await pg.exec(t);
  try {
    const dump = await pg.dumpDataDir('gzip');
    const tmp = `${image}.${process.pid}.tmp`;
    await writeFile(tmp, Buffer.from(await dump.arrayBuffer()));
    await rename(tmp, image);
    // images of earlier schemas are only taking room now (another checkout's costs it one slow start)
    for (const f of await readdir(tmpdir())) {
      if (/^quorvel-standin-schema-[0-9a-f]{16}\.tar\.gz$/.test(f) && path.join(tmpdir(), f) !== image) await rm(path.join(tmpdir(), f), { force: true });
    }
  } catch {
    // a read-only temporary folder only costs the next start time
  }
  return pg;
}

/** @param {string} name */
function qualified(name) {
  if (name === 'users') return 'auth.users';
  if (name === 'storage_objects') return 'storage.objects';
  return `public.${quoteIdent(name)}`;
}

/** A name as a quoted SQL identifier (names reach here only after a catalog check). @param {string} name */
export function quoteIdent(name) {
  return `"${name.replaceAll('"', '""')}"`;
}

/** @param {PGlite} pg @returns {Promise<Map<string, Table>>} */
async function readTables(pg) {
  /** @type {Map<string, Table>} */
  const tables = new Map();
  const cols = await pg.query(`
    select c.relname as table, a.attname as name, format_type(a.atttypid, a.atttypmod) as type,
           a.atthasdef as has_default, not a.attnotnull as nullable
      from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace
     where n.nspname = 'public' and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped
     order by c.relname, a.attnum`);
  for (const r of /** @type {any[]} */ (cols.rows)) {
    if (!tables.has(r.table)) tables.set(r.table, { name: r.table, columns: new Map(), primaryKey: [], uniqueKeys: [], foreignKeys: [] });
    tables.get(r.table)?.columns.set(r.name, {
      name: r.name, type: r.type, isArray: r.type.endsWith('[]'), hasDefault: r.has_default, nullable: r.nullable,
    });
  }
  const cons = await pg.query(`
    select con.conname as name, con.contype as kind, c.relname as table, rc.relname as ref_table,
           array(select attname from unnest(con.conkey) with ordinality k(n, i)
                   join pg_attribute on attrelid = con.conrelid and attnum = k.n order by k.i) as columns,
           array(select attname from unnest(con.confkey) with ordinality k(n, i)
                   join pg_attribute on attrelid = con.confrelid and attnum = k.n order by k.i) as ref_columns
      from pg_constraint con join pg_class c on c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace
      left join pg_class rc on rc.oid = con.confrelid left join pg_namespace rn on rn.oid = rc.relnamespace
     where n.nspname = 'public' and con.contype in ('p', 'u', 'f') and (con.contype <> 'f' or rn.nspname = 'public')`);
  for (const r of /** @type {any[]} */ (cons.rows)) {
    const t = tables.get(r.table);
    if (!t) continue;
    if (r.kind === 'p') {
      t.primaryKey = r.columns;
      t.uniqueKeys.push(r.columns);
    } else if (r.kind === 'u') t.uniqueKeys.push(r.columns);
    else t.foreignKeys.push({ name: r.name, table: r.table, columns: r.columns, refTable: r.ref_table, refColumns: r.ref_columns });
  }
  return tables;
}

/** @param {PGlite} pg @returns {Promise<Map<string, Procedure>>} */
async function readProcedures(pg) {
  const r = await pg.query(`
    select p.proname as name, p.proretset as returns_set, format_type(p.prorettype, null) as return_type,
           coalesce(p.proargnames, '{}') as arg_names,
           array(select format_type(t, null) from unnest(p.proargtypes) t) as arg_types, p.pronargdefaults as defaults
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and has_function_privilege('authenticated', p.oid, 'execute')
       and p.prorettype <> 'trigger'::regtype and p.proname not like 'owns\\_%'`);
  /** @type {Map<string, Procedure>} */
  const out = new Map();
  for (const p of /** @type {any[]} */ (r.rows)) {
    const n = p.arg_types.length;
    out.set(p.name, {
      name: p.name,
      returnsSet: p.returns_set,
      returnType: p.return_type,
      args: p.arg_types.map((/** @type {string} */ type, /** @type {number} */ i) => ({
        name: p.arg_names[i], type, hasDefault: i >= n - p.defaults,
      })),
    });
  }
  return out;
}

/** @param {Map<string, Table>} tables */
function dependencyOrder(tables) {
  /** @type {string[]} */
  const out = [];
  const seen = new Set();
  /** @param {string} name */
  const visit = (name) => {
    if (seen.has(name)) return;
    seen.add(name);
    for (const fk of tables.get(name)?.foreignKeys ?? []) if (fk.refTable !== name) visit(fk.refTable);
    out.push(name);
  };
  for (const name of [...tables.keys()].sort()) visit(name);
  return out;
}
