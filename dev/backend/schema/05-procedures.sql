-- Remote procedures (POST /rest/v1/rpc/{name}). Each checks its caller itself:
-- they run as the schema owner so that they may write tables the caller
-- cannot. Refusals raise with a code the client maps (42501, P0001, P0002).

-- Puts a meeting stuck in 'processing' back to 'draft'. Refused before seven
-- minutes, since a generation may still be running. Answers {"success": true}.
create function public.reset_stuck_meeting(p_meeting_id text) returns jsonb
  language plpgsql security definer set search_path = public as $$
declare m public.meetings;
begin
  select * into m from public.meetings where id = p_meeting_id and user_id = auth.uid();
  if not found then
    raise exception 'Meeting not found' using errcode = 'P0002';
  end if;
  if m.status <> 'processing' then
    raise exception 'Meeting is not processing' using errcode = 'P0001';
  end if;
  if m.processing_started_at is not null and m.processing_started_at > now() - interval '7 minutes' then
    raise exception 'Meeting has been processing for less than 7 minutes' using errcode = 'P0001';
  end if;
  update public.meetings set status = 'draft', processing_started_at = null where id = p_meeting_id;
  return jsonb_build_object('success', true);
end $$;

-- Makes one copy of a parent active and every other copy of that parent inactive.
create function public.set_active_content_variant(p_variant_id text, p_user_id text) returns void
  language plpgsql security definer set search_path = public as $$
declare v public.content_variants;
begin
  if p_user_id is distinct from auth.uid() then
    raise exception 'permission denied' using errcode = '42501';
  end if;
  select * into v from public.content_variants where id = p_variant_id and created_by = auth.uid();
  if not found then
    raise exception 'Variant not found' using errcode = 'P0002';
  end if;
  update public.content_variants set is_active = (id = p_variant_id)
   where parent_type = v.parent_type and parent_id = v.parent_id and created_by = auth.uid();
end $$;

create function public.deactivate_content_variant(p_variant_id text, p_user_id text) returns void
  language plpgsql security definer set search_path = public as $$
begin
  if p_user_id is distinct from auth.uid() then
    raise exception 'permission denied' using errcode = '42501';
  end if;
  update public.content_variants set is_active = false where id = p_variant_id and created_by = auth.uid();
  if not found then
    raise exception 'Variant not found' using errcode = 'P0002';
  end if;
end $$;

-- One row per user, feature and day; a repeat counts up.
create function public.log_feature_usage(p_feature_code text, p_metadata jsonb default null) returns void
  language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null then
    raise exception 'permission denied' using errcode = '42501';
  end if;
  insert into public.feature_usage (user_id, feature_code, metadata) values (auth.uid(), p_feature_code, p_metadata)
  on conflict (user_id, feature_code, usage_date)
  do update set use_count = public.feature_usage.use_count + 1, metadata = excluded.metadata;
end $$;

-- Notes the device a new account first signed in from. Answers true when
-- this call recorded it, false when the account already had one.
create function public.track_oauth_conversion(p_user_id text, p_fingerprint text) returns boolean
  language plpgsql security definer set search_path = public as $$
begin
  if p_user_id is distinct from auth.uid() then
    raise exception 'permission denied' using errcode = '42501';
  end if;
  insert into public.oauth_conversions (user_id, fingerprint) values (p_user_id, p_fingerprint)
  on conflict do nothing;
  return found;
end $$;

revoke execute on all functions in schema public from public;
grant execute on function public.owns_project(text), public.owns_meeting(text), public.owns_mom(text),
  public.owns_transcript(text) to anon, authenticated;
grant execute on function public.reset_stuck_meeting(text), public.set_active_content_variant(text, text),
  public.deactivate_content_variant(text, text), public.log_feature_usage(text, jsonb),
  public.track_oauth_conversion(text, text) to authenticated;
grant execute on function public.stamp_updated_at(), public.record_item_history(),
  public.drop_content_variants() to anon, authenticated;
