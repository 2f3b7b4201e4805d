-- Rows the database makes itself: a profile and the 'user' role at sign-up,
-- updated_at stamps, the change history of minutes items, and the removal of
-- content copies whose parent went away.

create function auth.on_user_created() returns trigger language plpgsql security definer as $$
begin
  insert into public.profiles (id, email, full_name, marketing_opt_in, marketing_region, source_fingerprint)
  values (new.id, new.email, new.raw_user_meta_data ->> 'full_name',
          coalesce((new.raw_user_meta_data ->> 'marketing_opt_in')::boolean, false),
          new.raw_user_meta_data ->> 'marketing_region',
          new.raw_user_meta_data ->> 'source_fingerprint')
  on conflict (id) do nothing;
  insert into public.user_roles (user_id, role) values (new.id, 'user') on conflict do nothing;
  return new;
end $$;
create trigger user_created after insert on auth.users for each row execute function auth.on_user_created();

create function public.stamp_updated_at() returns trigger language plpgsql as $$
begin
  new.updated_at := now();
  return new;
end $$;
do $$
declare t text;
begin
  for t in select table_name from information_schema.columns
           where table_schema = 'public' and column_name = 'updated_at' loop
    execute format('create trigger stamp_updated_at before update on public.%I
                    for each row execute function public.stamp_updated_at()', t);
  end loop;
end $$;

-- One history row per changed field of an action item, decision or risk.
create function public.record_item_history() returns trigger language plpgsql security definer as $$
declare
  f text;
  old_v text;
  new_v text;
  meeting text;
begin
  select meeting_id into meeting from public.mom_documents where id = new.mom_id;
  for f in select jsonb_object_keys(to_jsonb(new)) loop
    continue when f in ('updated_at', 'created_at', 'id', 'mom_id');
    old_v := to_jsonb(old) ->> f;
    new_v := to_jsonb(new) ->> f;
    if old_v is distinct from new_v then
      insert into public.item_history (item_id, item_type, meeting_id, field_name, old_value, new_value,
                                       changed_by, changed_by_email)
      values (new.id, tg_argv[0], meeting, f, old_v, new_v, auth.uid(), auth.jwt() ->> 'email');
    end if;
  end loop;
  return new;
end $$;
create trigger history after update on public.action_items
  for each row execute function public.record_item_history('action_item');
create trigger history after update on public.decisions
  for each row execute function public.record_item_history('decision');
create trigger history after update on public.risks
  for each row execute function public.record_item_history('risk');

create function public.drop_content_variants() returns trigger language plpgsql security definer as $$
begin
  delete from public.content_variants where parent_type = tg_argv[0] and parent_id = old.id;
  return old;
end $$;
create trigger drop_variants after delete on public.transcripts
  for each row execute function public.drop_content_variants('transcript');
create trigger drop_variants after delete on public.mom_documents
  for each row execute function public.drop_content_variants('mom_summary');
