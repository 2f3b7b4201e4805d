// The stand-in's tables: a PGlite database (Postgres in process) with the
// hosted backend's roles and row-level security. Every request runs in its own
// transaction as the role its credentials give ("anon" for the publishable key,
// "authenticated" with auth.uid() = the user id for a user's access token), so
// ownership rules are Postgres' own and not re-implemented here.
import { PGlite } from '@electric-sql/pglite';

const SCHEMA = `
create schema if not exists auth;
create table auth.users (id text primary key, email text);
create function auth.uid() returns text language sql stable as
  $$ select nullif(current_setting('request.jwt.claim.sub', true), '') $$;

create role anon nologin;
create role authenticated nologin;
grant usage on schema public, auth to anon, authenticated;
grant execute on function auth.uid() to anon, authenticated;

create table public.system_settings (
  key text primary key,
  value jsonb
);
create table public.projects (
  id text primary key,
  owner_id text not null,
  name text not null default '',
  max_upload_mb double precision not null default 500
);
create table public.meetings (
  id text primary key,
  project_id text,
  user_id text not null,
  title text not null default '',
  sync_status text not null default 'pending',
  created_at timestamptz not null default now()
);
create table public.storage_objects (
  bucket_id text not null,
  name text not null,
  owner text,
  size bigint not null default 0,
  mimetype text,
  sha256 text,
  created_at timestamptz not null default now(),
  primary key (bucket_id, name)
);

alter table public.system_settings enable row level security;
alter table public.projects enable row level security;
alter table public.meetings enable row level security;
alter table public.storage_objects enable row level security;

grant select on public.system_settings to anon, authenticated;
create policy settings_read on public.system_settings for select using (true);

grant select on public.projects to anon, authenticated;
create policy projects_own on public.projects for select to authenticated using (owner_id = auth.uid());

grant select, update on public.meetings to anon, authenticated;
create policy meetings_read on public.meetings for select to authenticated using (user_id = auth.uid());
create policy meetings_update on public.meetings for update to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());

grant select, insert, update on public.storage_objects to anon, authenticated;
create policy objects_read on public.storage_objects for select to authenticated using (owner = auth.uid());
create policy objects_insert on public.storage_objects for insert to authenticated
  with check (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
create policy objects_update on public.storage_objects for update to authenticated
  using (owner = auth.uid()) with check (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
`;

// Tables that the REST route and the seeding control may name.
export const REST_TABLES = ['system_settings', 'projects', 'meetings'];
const SEED_TABLES = { ...Object.fromEntries(REST_TABLES.map((t) => [t, `public.${t}`])), users: 'auth.users' };
const IDENT = /^[a-z_][a-z0-9_]*$/;

export class Database {
  static async open() {
    const pg = await PGlite.create();
    await pg.exec(SCHEMA);
    const db = new Database(pg);
    await db.reset();
    return db;
  }

  constructor(pg) {
    this.pg = pg;
    this.columns = new Map();
  }

  async close() {
    await this.pg.close();
  }

  async reset() {
    await this.pg.exec(`
      truncate public.system_settings, public.projects, public.meetings, public.storage_objects, auth.users;
      insert into public.system_settings (key, value) values ('maintenance_mode_enabled', 'false'::jsonb);
    `);
  }

  async columnsOf(table) {
    if (!this.columns.has(table)) {
      const r = await this.pg.query(
        `select column_name from information_schema.columns where table_schema = 'public' and table_name = $1`,
        [table],
      );
      this.columns.set(table, new Set(r.rows.map((row) => row.column_name)));
    }
    return this.columns.get(table);
  }

  // Runs fn(tx) inside a transaction as the given role (and user, for "authenticated").
  async as(role, userId, fn) {
    return this.pg.transaction(async (tx) => {
      await tx.query(`select set_config('request.jwt.claim.sub', $1, true)`, [userId ?? '']);
      await tx.exec(role === 'authenticated' ? 'set local role authenticated' : 'set local role anon');
      return fn(tx);
    });
  }

  // Inserts rows as the superuser (test seeding bypasses row-level security).
  async seed(tableName, rows) {
    const table = SEED_TABLES[tableName];
    if (!table) throw new SeedError(`unknown table ${tableName}`);
    for (const row of rows) {
      const keys = Object.keys(row);
      if (!keys.length || !keys.every((k) => IDENT.test(k))) throw new SeedError(`bad row for ${tableName}`);
      const values = keys.map((k) => (row[k] !== null && typeof row[k] === 'object' ? JSON.stringify(row[k]) : row[k]));
      const params = keys.map((_, i) => `$${i + 1}`).join(', ');
      await this.pg.query(
        `insert into ${table} (${keys.join(', ')}) values (${params}) on conflict do nothing`,
        values,
      );
    }
  }

  async selectAll(tableName) {
    const table = SEED_TABLES[tableName] ?? (tableName === 'storage_objects' ? 'public.storage_objects' : null);
    if (!table) throw new SeedError(`unknown table ${tableName}`);
    return (await this.pg.query(`select * from ${table}`)).rows;
  }
}

export class SeedError extends Error {}
