-- The workspace's tables, in dependency order. Deleting a project removes its
-- meetings and everything hanging off them (transcripts, speakers, minutes and
-- their items, history, links, context, alerts, milestones, reports, drafts).
-- Defaults (ids, timestamps, the owner's id) are the database's own so that
-- the page inserts only what it knows.

create table public.profiles (
  id text primary key references auth.users(id) on delete cascade,
  email text,
  full_name text,
  avatar_url text,
  -- how long recordings stay in the cloud: 'delete_after_processing' or '30_days'
  audio_retention text not null default '30_days'
    check (audio_retention in ('delete_after_processing', '30_days')),
  guided_tour_completed boolean not null default false,
  onboarding_completed boolean not null default false,
  marketing_opt_in boolean not null default false,
  marketing_region text,
  is_suspended boolean not null default false,
  last_login_at timestamptz,
  source_fingerprint text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- One row per role a user holds; 'user' is made at sign-up, staff roles
-- ('admin', 'support', ...) are granted by hand.
create table public.user_roles (
  id text primary key default gen_random_uuid()::text,
  user_id text not null references auth.users(id) on delete cascade,
  role text not null default 'user',
  created_at timestamptz not null default now(),
  unique (user_id, role)
);

create table public.system_settings (
  key text primary key,
  value jsonb,
  updated_at timestamptz not null default now()
);

create table public.projects (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  name text not null default '',
  description text,
  glossary text[] not null default '{}',
  -- the largest recording (MiB) validate-upload admits for this project
  max_upload_mb double precision not null default 500,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.meetings (
  id text primary key default gen_random_uuid()::text,
  project_id text references public.projects(id) on delete cascade,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  title text not null default '',
  meeting_date timestamptz not null default now(),
  meeting_type text,
  source text,
  status text not null default 'draft',
  audio_url text,
  duration_seconds double precision,
  sync_status text not null default 'pending',
  audio_deleted_at timestamptz,
  audio_deleted_reason text,
  processing_started_at timestamptz,
  is_temporary boolean not null default false,
  expires_at timestamptz,
  recording_consent_acknowledged boolean not null default false,
  recording_consent_acknowledged_at timestamptz,
  recording_consent_version text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index meetings_project on public.meetings (project_id, meeting_date desc);
create index meetings_user on public.meetings (user_id);

create table public.transcripts (
  id text primary key default gen_random_uuid()::text,
  meeting_id text not null references public.meetings(id) on delete cascade,
  content text not null default '',
  edited boolean not null default false,
  edited_at timestamptz,
  has_segments boolean not null default false,
  engine text,
  locale text,
  created_at timestamptz not null default now()
);
create index transcripts_meeting on public.transcripts (meeting_id);

create table public.meeting_speakers (
  id text primary key default gen_random_uuid()::text,
  meeting_id text not null references public.meetings(id) on delete cascade,
  speaker_label text not null,
  display_name text,
  speaker_order integer not null default 0,
  color text,
  speaking_time_seconds double precision not null default 0,
  turn_count integer not null default 0,
  is_user_labeled boolean not null default false,
  updated_at timestamptz not null default now()
);

create table public.transcript_segments (
  id text primary key default gen_random_uuid()::text,
  transcript_id text not null references public.transcripts(id) on delete cascade,
  meeting_speaker_id text references public.meeting_speakers(id) on delete set null,
  segment_text text not null default '',
  start_seconds double precision not null default 0,
  end_seconds double precision not null default 0,
  sequence_order integer not null default 0,
  word_count integer not null default 0
);
create index segments_transcript on public.transcript_segments (transcript_id, sequence_order);

create table public.project_speakers (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  name text not null,
  role text,
  meeting_count integer not null default 0,
  last_seen_at timestamptz
);

-- The minutes of one meeting. Confidence levels are 'high', 'medium' or 'low';
-- the *_percentage columns hold the same as a whole percent.
create table public.mom_documents (
  id text primary key default gen_random_uuid()::text,
  meeting_id text not null unique references public.meetings(id) on delete cascade,
  summary text,
  attendees jsonb not null default '[]',
  agenda jsonb not null default '[]',
  version integer not null default 1,
  is_reviewed boolean not null default false,
  summary_confidence text, attendees_confidence text, decisions_confidence text,
  action_items_confidence text, risks_confidence text, discussions_confidence text,
  summary_confidence_percentage integer, attendees_confidence_percentage integer,
  decisions_confidence_percentage integer, action_items_confidence_percentage integer,
  risks_confidence_percentage integer, discussions_confidence_percentage integer,
  recap_script text,
  recap_audio_path text,
  recap_status text,
  recap_error text,
  recap_duration_seconds double precision,
  recap_word_count integer,
  recap_generated_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.decisions (
  id text primary key default gen_random_uuid()::text,
  mom_id text not null references public.mom_documents(id) on delete cascade,
  text text not null default '',
  owner text,
  approver text,
  decision_date date,
  impacted_area text,
  prior_decision_id text references public.decisions(id) on delete set null,
  reviewed boolean not null default false,
  reviewed_at timestamptz,
  reviewed_by text,
  reviewed_in_meeting_id text references public.meetings(id) on delete set null,
  confidence text,
  created_at timestamptz not null default now()
);

create table public.action_items (
  id text primary key default gen_random_uuid()::text,
  mom_id text not null references public.mom_documents(id) on delete cascade,
  task text not null default '',
  owner text,
  due_date date,
  status text not null default 'pending'
    check (status in ('pending', 'in_progress', 'blocked', 'completed', 'cancelled')),
  is_recurring boolean not null default false,
  reviewed boolean not null default false,
  reviewed_at timestamptz,
  reviewed_by text,
  reviewed_in_meeting_id text references public.meetings(id) on delete set null,
  confidence text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.risks (
  id text primary key default gen_random_uuid()::text,
  mom_id text not null references public.mom_documents(id) on delete cascade,
  description text not null default '',
  severity text not null default 'medium' check (severity in ('low', 'medium', 'high', 'critical')),
  probability text,
  mitigation text,
  owner text,
  status text not null default 'open',
  is_resolved boolean not null default false,
  resolved_at timestamptz,
  reviewed boolean not null default false,
  reviewed_at timestamptz,
  reviewed_by text,
  reviewed_in_meeting_id text references public.meetings(id) on delete set null,
  confidence text,
  created_at timestamptz not null default now()
);

create table public.discussion_topics (
  id text primary key default gen_random_uuid()::text,
  mom_id text not null references public.mom_documents(id) on delete cascade,
  topic text not null default '',
  summary text,
  participants jsonb not null default '[]',
  outcome text check (outcome in ('open', 'tabled', 'resolved', 'needs_followup')),
  confidence text
);

create table public.mom_corrections (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  project_id text references public.projects(id) on delete cascade,
  meeting_id text references public.meetings(id) on delete cascade,
  item_type text not null,
  field text,
  original_value text,
  corrected_value text,
  correction_type text not null check (correction_type in ('add', 'edit', 'delete')),
  created_at timestamptz not null default now()
);

-- Written by triggers on the item tables (05-triggers.sql), read by the page.
create table public.item_history (
  id text primary key default gen_random_uuid()::text,
  item_id text not null,
  item_type text not null,
  meeting_id text references public.meetings(id) on delete cascade,
  field_name text not null,
  old_value text,
  new_value text,
  changed_by text,
  changed_by_email text,
  changed_at timestamptz not null default now()
);

create table public.item_links (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  item_type text not null check (item_type in ('action_item', 'decision', 'risk')),
  primary_item_id text not null,
  linked_item_id text not null,
  link_type text not null check (link_type in ('duplicate', 'followup', 'supersedes', 'resolves')),
  similarity_score double precision,
  created_at timestamptz not null default now(),
  created_by_meeting_id text references public.meetings(id) on delete set null
);

create table public.project_context (
  project_id text primary key references public.projects(id) on delete cascade,
  summary text,
  key_stakeholders jsonb not null default '[]',
  active_themes jsonb not null default '[]',
  meeting_count integer not null default 0,
  total_decisions integer not null default 0,
  total_action_items integer not null default 0,
  total_risks integer not null default 0,
  open_action_items integer not null default 0,
  high_severity_risks integer not null default 0,
  overdue_action_items integer not null default 0,
  blocked_action_items integer not null default 0,
  delayed_milestones integer not null default 0,
  overall_status text check (overall_status in ('on_track', 'at_risk', 'off_track')),
  status_explanation text,
  status_updated_at timestamptz,
  last_synced_at timestamptz
);

create table public.project_alerts (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  alert_type text not null,
  severity text,
  title text,
  description text,
  item_id text not null,
  item_type text,
  is_dismissed boolean not null default false,
  dismissed_by text,
  metadata jsonb,
  created_at timestamptz not null default now(),
  unique (project_id, item_id, alert_type)
);

create table public.milestones (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  name text not null,
  description text,
  planned_date date,
  actual_date date,
  status text not null default 'pending' check (status in ('pending', 'completed', 'at_risk', 'delayed')),
  notes text,
  completed_at timestamptz,
  depends_on text references public.milestones(id) on delete set null,
  estimated_duration integer,
  created_by text default auth.uid(),
  created_at timestamptz not null default now()
);

create table public.project_metrics_history (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  snapshot_date date not null default current_date,
  total_action_items integer not null default 0,
  completed_action_items integer not null default 0,
  completion_percentage double precision not null default 0,
  avg_closure_days double precision,
  total_risks integer not null default 0,
  open_risks integer not null default 0,
  closed_risks integer not null default 0,
  total_decisions integer not null default 0,
  avg_decision_turnaround_days double precision,
  created_at timestamptz not null default now()
);

-- A generated status report. `content` holds the whole report document as
-- generate-status-report answers it (the same name as project_drafts.content).
create table public.project_reports (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  user_id text not null default auth.uid(),
  report_type text not null check (report_type in ('weekly', 'monthly', 'custom')),
  period_start timestamptz,
  period_end timestamptz not null,
  content jsonb not null,
  created_at timestamptz not null default now()
);

create table public.project_drafts (
  id text primary key default gen_random_uuid()::text,
  project_id text not null references public.projects(id) on delete cascade,
  user_id text not null default auth.uid(),
  draft_type text not null,
  content jsonb not null,
  meeting_ids text[] not null default '{}',
  created_at timestamptz not null default now()
);

-- A translated or refined copy of a transcript or of the minutes' summary.
-- parent_id names a transcripts row (parent_type 'transcript') or a
-- mom_documents row ('mom_summary'); triggers remove copies of deleted parents.
create table public.content_variants (
  id text primary key default gen_random_uuid()::text,
  parent_type text not null check (parent_type in ('transcript', 'mom_summary')),
  parent_id text not null,
  variant_type text not null check (variant_type in ('translated', 'refined', 'humanized')),
  source_language text,
  target_language text,
  content text,
  processing_state text not null default 'pending' check (processing_state in ('pending', 'completed', 'failed')),
  error_message text,
  is_active boolean not null default false,
  source_hash text,
  created_by text not null default auth.uid(),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index content_variants_parent on public.content_variants (parent_type, parent_id);

create table public.announcements (
  id text primary key default gen_random_uuid()::text,
  title text not null,
  body text,
  version text,
  is_published boolean not null default true,
  published_at timestamptz not null default now(),
  created_at timestamptz not null default now()
);

create table public.user_announcement_views (
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  announcement_id text not null references public.announcements(id) on delete cascade,
  viewed_at timestamptz not null default now(),
  primary key (user_id, announcement_id)
);

create table public.faqs (
  id text primary key default gen_random_uuid()::text,
  question text not null,
  answer text not null,
  category text,
  sort_order integer not null default 0,
  is_published boolean not null default true
);

-- The feedback forms: insert-only for their author.
create table public.feedback (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  rating integer, message text, page text, metadata jsonb,
  created_at timestamptz not null default now()
);
create table public.feature_requests (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  title text not null, description text, category text,
  created_at timestamptz not null default now()
);
create table public.bug_reports (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  title text not null, description text, steps text, severity text, metadata jsonb,
  created_at timestamptz not null default now()
);
create table public.satisfaction_surveys (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  score integer, comment text, trigger text,
  created_at timestamptz not null default now()
);
-- The feedback prompts' own state per user and prompt (shown, dismissed, answered).
create table public.user_feedback_prompts (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  prompt_type text not null,
  shown_count integer not null default 0,
  last_shown_at timestamptz,
  dismissed_at timestamptz,
  completed_at timestamptz,
  unique (user_id, prompt_type)
);
create table public.testimonials (
  id text primary key default gen_random_uuid()::text,
  user_id text not null default auth.uid() references auth.users(id) on delete cascade,
  content text not null, display_name text, role text, rating integer,
  allow_publish boolean not null default false,
  created_at timestamptz not null default now()
);

-- Written by procedures only.
create table public.feature_usage (
  user_id text not null references auth.users(id) on delete cascade,
  feature_code text not null,
  usage_date date not null default current_date,
  use_count integer not null default 1,
  metadata jsonb,
  primary key (user_id, feature_code, usage_date)
);
create table public.oauth_conversions (
  user_id text primary key references auth.users(id) on delete cascade,
  fingerprint text not null,
  created_at timestamptz not null default now()
);
create table public.access_attempts (
  id text primary key default gen_random_uuid()::text,
  user_id text,
  attempted_path text, access_type text, resource_type text, resource_id text,
  resource_owner_id text, reason text,
  created_at timestamptz not null default now()
);
create table public.contact_messages (
  id text primary key default gen_random_uuid()::text,
  user_id text, name text, email text, subject text, message text not null,
  created_at timestamptz not null default now()
);

-- Object rows of the storage service; the bytes live in the data folder.
create table storage.objects (
  bucket_id text not null,
  name text not null,
  owner text,
  size bigint not null default 0,
  mimetype text,
  sha256 text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  primary key (bucket_id, name)
);
