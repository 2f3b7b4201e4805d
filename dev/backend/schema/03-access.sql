-- Who may reach what: table grants per role, then row-level policies. A user
-- sees and changes only their own rows and the rows hanging off their own
-- projects and meetings. The ownership helpers run as the schema owner so that
-- a policy on a child table does not re-enter the parent's policies.

create function public.owns_project(p text) returns boolean
  language sql stable security definer set search_path = public as
  $$ select exists (select 1 from public.projects where id = p and user_id = auth.uid()) $$;
create function public.owns_meeting(m text) returns boolean
  language sql stable security definer set search_path = public as
  $$ select exists (select 1 from public.meetings where id = m and user_id = auth.uid()) $$;
create function public.owns_mom(d text) returns boolean
  language sql stable security definer set search_path = public as
  $$ select exists (select 1 from public.mom_documents md join public.meetings mt on mt.id = md.meeting_id
                    where md.id = d and mt.user_id = auth.uid()) $$;
create function public.owns_transcript(t text) returns boolean
  language sql stable security definer set search_path = public as
  $$ select exists (select 1 from public.transcripts tr join public.meetings mt on mt.id = tr.meeting_id
                    where tr.id = t and mt.user_id = auth.uid()) $$;
grant execute on function public.owns_project(text), public.owns_meeting(text), public.owns_mom(text),
  public.owns_transcript(text) to anon, authenticated;

do $$
declare t text;
begin
  for t in select tablename from pg_tables where schemaname = 'public' loop
    execute format('alter table public.%I enable row level security', t);
  end loop;
end $$;
alter table storage.objects enable row level security;

-- The anonymous role may ask any table (as on the hosted project), and the
-- policies, all written for signed-in users, answer it with no rows.
grant select on all tables in schema public to anon;

-- Settings and help texts are public.
grant select on public.system_settings, public.faqs to anon, authenticated;
create policy settings_read on public.system_settings for select using (true);
create policy faqs_read on public.faqs for select using (is_published);
grant select on public.announcements to authenticated;
create policy announcements_read on public.announcements for select to authenticated using (is_published);

-- The profile: a user reads their own row and changes only its own settings
-- (not is_suspended, not email).
grant select on public.profiles to authenticated;
grant update (full_name, avatar_url, audio_retention, guided_tour_completed, onboarding_completed,
  marketing_opt_in, last_login_at, source_fingerprint, updated_at) on public.profiles to authenticated;
create policy profiles_own on public.profiles for all to authenticated using (id = auth.uid()) with check (id = auth.uid());

grant select on public.user_roles to authenticated;
create policy roles_own on public.user_roles for select to authenticated using (user_id = auth.uid());

grant select, insert, update, delete on public.projects to authenticated;
create policy projects_own on public.projects for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());

grant select, insert, update, delete on public.meetings to authenticated;
create policy meetings_own on public.meetings for all to authenticated
  using (user_id = auth.uid())
  with check (user_id = auth.uid() and (project_id is null or public.owns_project(project_id)));

grant select, insert, update, delete on public.transcripts, public.meeting_speakers to authenticated;
create policy transcripts_own on public.transcripts for all to authenticated
  using (public.owns_meeting(meeting_id)) with check (public.owns_meeting(meeting_id));
create policy speakers_own on public.meeting_speakers for all to authenticated
  using (public.owns_meeting(meeting_id)) with check (public.owns_meeting(meeting_id));

grant select on public.transcript_segments to authenticated;
create policy segments_own on public.transcript_segments for select to authenticated
  using (public.owns_transcript(transcript_id));

grant select, update, delete on public.mom_documents to authenticated;
create policy moms_own on public.mom_documents for all to authenticated
  using (public.owns_meeting(meeting_id)) with check (public.owns_meeting(meeting_id));

grant select, insert, update, delete on public.decisions, public.action_items, public.risks,
  public.discussion_topics to authenticated;
create policy decisions_own on public.decisions for all to authenticated
  using (public.owns_mom(mom_id)) with check (public.owns_mom(mom_id));
create policy action_items_own on public.action_items for all to authenticated
  using (public.owns_mom(mom_id)) with check (public.owns_mom(mom_id));
create policy risks_own on public.risks for all to authenticated
  using (public.owns_mom(mom_id)) with check (public.owns_mom(mom_id));
create policy topics_own on public.discussion_topics for all to authenticated
  using (public.owns_mom(mom_id)) with check (public.owns_mom(mom_id));

grant select, insert on public.mom_corrections to authenticated;
create policy corrections_own on public.mom_corrections for all to authenticated
  using (user_id = auth.uid())
  with check (user_id = auth.uid() and (project_id is null or public.owns_project(project_id))
              and (meeting_id is null or public.owns_meeting(meeting_id)));

grant select on public.item_history to authenticated;
create policy history_own on public.item_history for select to authenticated using (public.owns_meeting(meeting_id));

grant select, insert, update, delete on public.project_speakers, public.milestones to authenticated;
grant select, insert, update on public.project_alerts to authenticated;
grant select on public.item_links, public.project_context, public.project_metrics_history to authenticated;
grant select, delete on public.project_reports, public.project_drafts to authenticated;
create policy project_speakers_own on public.project_speakers for all to authenticated
  using (public.owns_project(project_id)) with check (public.owns_project(project_id));
create policy milestones_own on public.milestones for all to authenticated
  using (public.owns_project(project_id)) with check (public.owns_project(project_id));
create policy alerts_own on public.project_alerts for all to authenticated
  using (public.owns_project(project_id)) with check (public.owns_project(project_id));
create policy links_own on public.item_links for select to authenticated using (public.owns_project(project_id));
create policy context_own on public.project_context for select to authenticated using (public.owns_project(project_id));
create policy metrics_own on public.project_metrics_history for select to authenticated using (public.owns_project(project_id));
create policy reports_own on public.project_reports for all to authenticated using (public.owns_project(project_id));
create policy drafts_own on public.project_drafts for all to authenticated using (public.owns_project(project_id));

grant select, update, delete on public.content_variants to authenticated;
create policy variants_own on public.content_variants for all to authenticated
  using (created_by = auth.uid()) with check (created_by = auth.uid());

grant select, insert, update on public.user_announcement_views, public.user_feedback_prompts to authenticated;
create policy views_own on public.user_announcement_views for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy prompts_own on public.user_feedback_prompts for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());

grant select, insert on public.feedback, public.feature_requests, public.bug_reports,
  public.satisfaction_surveys, public.testimonials to authenticated;
create policy feedback_own on public.feedback for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy requests_own on public.feature_requests for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy bugs_own on public.bug_reports for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy surveys_own on public.satisfaction_surveys for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy testimonials_own on public.testimonials for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());

-- Storage: a user's objects live under a first path segment equal to their id.
grant select, insert, update, delete on storage.objects to authenticated;
create policy objects_read on storage.objects for select to authenticated
  using (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
create policy objects_insert on storage.objects for insert to authenticated
  with check (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
create policy objects_update on storage.objects for update to authenticated
  using (owner = auth.uid()) with check (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
create policy objects_delete on storage.objects for delete to authenticated
  using (owner = auth.uid() and split_part(name, '/', 1) = auth.uid());
