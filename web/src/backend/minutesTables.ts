// A meeting's transcript, minutes and their items, speakers and segments, and
// the corrections log; plus a project's registers of those items. Writes go
// straight to the tables; reads come back decoded.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { decodeList } from './rows/read';
import {
  decodeActionItem,
  decodeDecision,
  decodeMinutes,
  decodeProjectSpeaker,
  decodeRisk,
  decodeSegment,
  decodeSpeaker,
  decodeTopic,
  decodeTranscript,
  decodeVariant,
  type ActionItemRow,
  type DecisionRow,
  type MinutesRow,
  type ProjectSpeakerRow,
  type RiskRow,
  type SegmentRow,
  type SpeakerRow,
  type TopicRow,
  type TranscriptRow,
  type VariantRow,
} from './rows/minutes';
import { decodeReportHistoryRow, type ReportHistoryRow } from './rows/reports';

type Db = Pick<SupabaseClient, 'from'>;
export type ItemTable = 'decisions' | 'action_items' | 'risks' | 'discussion_topics';

const REVIEWED_IN = 'reviewed_in_meeting:meetings!reviewed_in_meeting_id(title)';

const TRANSCRIPT_COLUMNS = 'id, meeting_id, content, edited, edited_at, has_segments';

export async function getTranscript(meetingId: string, db: Db = supabase): Promise<TranscriptRow | null> {
  const { data, error } = await db
    .from('transcripts')
    .select(TRANSCRIPT_COLUMNS)
    .eq('meeting_id', meetingId)
    .order('created_at', { ascending: false })
    .limit(1);
  if (error) throw error;
  const rows = decodeList('transcripts', decodeTranscript)(data);
  return rows[0] ?? null;
}

/**
 * The meeting's latest transcript with its segments in one read. The segments
 * fail quietly: when the embedded read is refused, the plain transcript is
 * read and shown without them.
 */
export async function getTranscriptWithSegments(
  meetingId: string,
  db: Db = supabase,
): Promise<{ transcript: TranscriptRow | null; segments: SegmentRow[] }> {
  const { data, error } = await db
    .from('transcripts')
    .select(`${TRANSCRIPT_COLUMNS}, transcript_segments(*)`)
    .eq('meeting_id', meetingId)
    .order('created_at', { ascending: false })
    .order('sequence_order', { referencedTable: 'transcript_segments' })
    .limit(1);
  if (error) return { transcript: await getTranscript(meetingId, db), segments: [] };
  const [row] = decodeList('transcripts', (r) => r)(data);
  if (row === undefined) return { transcript: null, segments: [] };
  const transcript = decodeTranscript(row);
  let segments: SegmentRow[] = [];
  try {
    segments = decodeList('transcript_segments', decodeSegment)((row as Record<string, unknown>).transcript_segments);
  } catch {
    // shown without its segments, as when they cannot be read
  }
  return { transcript, segments };
}

/** Inserts a transcript; `id`, when given, makes a repeated insert of the same row a conflict instead of a copy. */
export async function insertTranscript(
  meetingId: string,
  content: string,
  db: Db = supabase,
  id?: string,
): Promise<void> {
  const { error } = await db.from('transcripts').insert({ meeting_id: meetingId, content, ...(id ? { id } : {}) });
  if (error) throw error;
}

export async function saveTranscriptContent(transcriptId: string, content: string, db: Db = supabase): Promise<void> {
  const { error } = await db
    .from('transcripts')
    .update({ content, edited: true, edited_at: new Date().toISOString() })
    .eq('id', transcriptId);
  if (error) throw error;
}

export async function getMinutes(meetingId: string, db: Db = supabase): Promise<MinutesRow | null> {
  const { data, error } = await db.from('mom_documents').select('*').eq('meeting_id', meetingId).maybeSingle();
  if (error) throw error;
  return data === null ? null : decodeMinutes(data);
}

export async function updateMinutes(minutesId: string, values: Record<string, unknown>, db: Db = supabase) {
  const { error } = await db.from('mom_documents').update(values).eq('id', minutesId);
  if (error) throw error;
}

export interface MinutesItems {
  decisions: DecisionRow[];
  actionItems: ActionItemRow[];
  risks: RiskRow[];
  topics: TopicRow[];
}

/** Minutes with no items yet. */
export const NO_MINUTES_ITEMS: MinutesItems = { decisions: [], actionItems: [], risks: [], topics: [] };

/**
 * The meeting's minutes with their items in one read, the items embedded by
 * their minutes: decisions, action items and risks in the order they were
 * made, topics by id.
 */
export async function getMinutesWithItems(
  meetingId: string,
  db: Db = supabase,
): Promise<{ minutes: MinutesRow | null; items: MinutesItems }> {
  const { data, error } = await db
    .from('mom_documents')
    .select(
      `*, decisions(*, ${REVIEWED_IN}), action_items(*, ${REVIEWED_IN}), risks(*, ${REVIEWED_IN}), discussion_topics(*)`,
    )
    .eq('meeting_id', meetingId)
    .order('created_at', { referencedTable: 'decisions' })
    .order('created_at', { referencedTable: 'action_items' })
    .order('created_at', { referencedTable: 'risks' })
    .order('id', { referencedTable: 'discussion_topics' })
    .maybeSingle();
  if (error) throw error;
  if (data === null) return { minutes: null, items: NO_MINUTES_ITEMS };
  const row = data as Record<string, unknown>;
  return {
    minutes: decodeMinutes(row),
    items: {
      decisions: decodeList('decisions', decodeDecision)(row.decisions),
      actionItems: decodeList('action_items', decodeActionItem)(row.action_items),
      risks: decodeList('risks', decodeRisk)(row.risks),
      topics: decodeList('discussion_topics', decodeTopic)(row.discussion_topics),
    },
  };
}

export async function insertItem(table: ItemTable, values: Record<string, unknown>, db: Db = supabase) {
  const { error } = await db.from(table).insert(values);
  if (error) throw error;
}

export async function updateItems(
  table: ItemTable,
  ids: readonly string[],
  values: Record<string, unknown>,
  db: Db = supabase,
) {
  const { error } = await db
    .from(table)
    .update(values)
    .in('id', [...ids]);
  if (error) throw error;
}

export async function deleteItem(table: ItemTable, id: string, db: Db = supabase) {
  const { error } = await db.from(table).delete().eq('id', id);
  if (error) throw error;
}

/** Logs a correction of the minutes; fire and forget. */
export function logCorrection(values: Record<string, unknown>, db: Db = supabase): void {
  void Promise.resolve(db.from('mom_corrections').insert(values)).catch(() => {});
}

export async function listMeetingSpeakers(meetingId: string, db: Db = supabase): Promise<SpeakerRow[]> {
  const { data, error } = await db
    .from('meeting_speakers')
    .select('*')
    .eq('meeting_id', meetingId)
    .order('speaker_order');
  if (error) throw error;
  return decodeList('meeting_speakers', decodeSpeaker)(data);
}

export async function renameSpeaker(speakerId: string, name: string, db: Db = supabase): Promise<void> {
  const { error } = await db
    .from('meeting_speakers')
    .update({ display_name: name, is_user_labeled: true, updated_at: new Date().toISOString() })
    .eq('id', speakerId);
  if (error) throw error;
}

export async function listSummaryVariants(minutesId: string, db: Db = supabase): Promise<VariantRow[]> {
  const { data, error } = await db
    .from('content_variants')
    .select('*')
    .eq('parent_type', 'mom_summary')
    .eq('parent_id', minutesId)
    .order('created_at');
  if (error) throw error;
  return decodeList('content_variants', decodeVariant)(data);
}

/** A project's items of one kind, each with the meeting it came from. */
export async function listProjectItems<T>(
  table: 'decisions' | 'action_items' | 'risks',
  projectId: string,
  decode: (v: unknown) => T,
  db: Db = supabase,
): Promise<(T & { meeting_id: string; meeting_title: string })[]> {
  const { data, error } = await db
    .from(table)
    .select(`*, ${REVIEWED_IN}, mom:mom_documents!inner(meeting:meetings!inner(id, title, project_id))`)
    .eq('mom.meeting.project_id', projectId)
    .order('created_at');
  if (error) throw error;
  if (!Array.isArray(data)) return [];
  return data.map((row) => {
    const meeting = (row as { mom?: { meeting?: { id?: unknown; title?: unknown } } }).mom?.meeting;
    return {
      ...decode(row),
      meeting_id: typeof meeting?.id === 'string' ? meeting.id : '',
      meeting_title: typeof meeting?.title === 'string' ? meeting.title : '',
    };
  });
}

export const projectDecisions = (projectId: string) => listProjectItems('decisions', projectId, decodeDecision);
export const projectActionItems = (projectId: string) => listProjectItems('action_items', projectId, decodeActionItem);
export const projectRisks = (projectId: string) => listProjectItems('risks', projectId, decodeRisk);

/** Audio and recap paths of the meetings, for their deletion. */
export async function readStoredPaths(meetingIds: readonly string[], db: Db = supabase) {
  const [m, r] = await Promise.all([
    db
      .from('meetings')
      .select('audio_url')
      .in('id', [...meetingIds]),
    db
      .from('mom_documents')
      .select('recap_audio_path')
      .in('meeting_id', [...meetingIds]),
  ]);
  if (m.error) throw m.error;
  if (r.error) throw r.error;
  const pick = (rows: unknown, column: string) =>
    (Array.isArray(rows) ? rows : []).map((row) => {
      const v = (row as Record<string, unknown>)[column];
      return typeof v === 'string' ? v : null;
    });
  return { audioUrls: pick(m.data, 'audio_url'), recapPaths: pick(r.data, 'recap_audio_path') };
}

/** Puts a meeting stuck in processing back to draft (the backend refuses before 7 minutes). */
export async function resetStuckMeeting(meetingId: string, db: Pick<SupabaseClient, 'rpc'> = supabase): Promise<void> {
  const { error } = await db.rpc('reset_stuck_meeting', { p_meeting_id: meetingId });
  if (error) throw error;
}

/** The project's known speakers, the most often met first. */
export async function listProjectSpeakers(projectId: string, db: Db = supabase): Promise<ProjectSpeakerRow[]> {
  const { data, error } = await db
    .from('project_speakers')
    .select('name, role, meeting_count')
    .eq('project_id', projectId)
    .order('meeting_count', { ascending: false })
    .order('name');
  if (error) throw error;
  return decodeList('project_speakers', decodeProjectSpeaker)(data).filter((s) => s.name !== '');
}

/** Counts a speaker name in the project's known speakers (a new row for a new name). */
export async function noteProjectSpeaker(projectId: string, name: string, role: string | null, db: Db = supabase) {
  const { data, error } = await db
    .from('project_speakers')
    .select('id, meeting_count')
    .eq('project_id', projectId)
    .eq('name', name)
    .maybeSingle();
  if (error) throw error;
  const existing = data as { id?: unknown; meeting_count?: unknown } | null;
  if (existing && typeof existing.id === 'string') {
    const count = typeof existing.meeting_count === 'number' ? existing.meeting_count : 0;
    const { error: e } = await db
      .from('project_speakers')
      .update({ meeting_count: count + 1, last_seen_at: new Date().toISOString(), ...(role ? { role } : {}) })
      .eq('id', existing.id);
    if (e) throw e;
    return;
  }
  const { error: e } = await db
    .from('project_speakers')
    .insert({ project_id: projectId, name, role, meeting_count: 1 });
  if (e) throw e;
}

/** The meeting's change history of its items, newest first. */
export async function listMeetingHistory(meetingId: string, db: Db = supabase): Promise<ReportHistoryRow[]> {
  const { data, error } = await db
    .from('item_history')
    .select(
      'id, item_id, item_type, meeting_id, field_name, old_value, new_value, changed_by, changed_by_email, changed_at',
    )
    .eq('meeting_id', meetingId)
    .order('changed_at', { ascending: false })
    .order('id', { ascending: false });
  if (error) throw error;
  return decodeList('item_history', decodeReportHistoryRow)(data);
}
