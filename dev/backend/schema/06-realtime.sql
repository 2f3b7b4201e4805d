-- The change feed: every committed change of a table the page follows is
-- announced on the channel "realtime_changes" (delivered at commit), and the
-- realtime service hands it to the subscribers allowed to see the row.
create function public.announce_change() returns trigger language plpgsql security definer as $$
begin
  perform pg_notify('realtime_changes', json_build_object(
    'schema', tg_table_schema, 'table', tg_table_name, 'type', tg_op,
    'record', case when tg_op = 'DELETE' then null else to_jsonb(new) end,
    'old_record', case when tg_op = 'INSERT' then null else to_jsonb(old) end,
    'commit_timestamp', to_char(now() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'))::text);
  return null;
end $$;
grant execute on function public.announce_change() to anon, authenticated;
create trigger announce_change after insert or update or delete on public.meetings
  for each row execute function public.announce_change();
create trigger announce_change after insert or update or delete on public.projects
  for each row execute function public.announce_change();
