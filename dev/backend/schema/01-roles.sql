-- Roles and the auth helpers every policy uses. A request runs as "anon" (the
-- publishable key alone) or "authenticated" (a user's access token); the token's
-- claims are set per transaction, so auth.uid() is the caller's user id.
create schema if not exists auth;
create schema if not exists storage;
set timezone = 'UTC';

create role anon nologin;
create role authenticated nologin;
grant usage on schema public, auth, storage to anon, authenticated;

create function auth.uid() returns text language sql stable as
  $$ select nullif(current_setting('request.jwt.claim.sub', true), '') $$;
create function auth.jwt() returns jsonb language sql stable as
  $$ select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb $$;
create function auth.role() returns text language sql stable as
  $$ select coalesce(auth.jwt() ->> 'role', 'anon') $$;
grant execute on function auth.uid(), auth.jwt(), auth.role() to anon, authenticated;

-- Ids are text holding uuids (the default), so that tests may seed short
-- readable ids ("u1", "m1") where the hosted project would hold uuids only.
create table auth.users (
  id text primary key default gen_random_uuid()::text,
  email text unique,
  encrypted_password text,
  email_confirmed_at timestamptz,
  phone text,
  raw_user_meta_data jsonb not null default '{}',
  raw_app_meta_data jsonb not null default '{"provider": "email", "providers": ["email"]}',
  banned_until timestamptz,
  last_sign_in_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
