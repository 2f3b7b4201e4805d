// The `meetings` table: a project's meetings newest first, one meeting, and
// the page's own writes (noted as written here before they are sent, since
// the change event can arrive before the answer).
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { localWrites } from './localWrites';
import { decodeList } from './rows/read';
import { decodeMeeting, MEETING_COLUMNS, type MeetingRow } from './rows/meetings';

type Db = Pick<SupabaseClient, 'from'>;

export async function listMeetingsByProject(projectId: string, db: Db = supabase): Promise<MeetingRow[]> {
  const { data, error } = await db
    .from('meetings')
    .select(MEETING_COLUMNS)
    .eq('project_id', projectId)
    .order('meeting_date', { ascending: false });
  if (error) throw error;
  return decodeList('meetings', decodeMeeting)(data);
}

export async function getMeeting(meetingId: string, db: Db = supabase): Promise<MeetingRow | null> {
  const { data, error } = await db.from('meetings').select(MEETING_COLUMNS).eq('id', meetingId).maybeSingle();
  if (error) throw error;
  return data === null ? null : decodeMeeting(data);
}

/** What the page writes itself; ids, owners and timestamps are the backend's. */
export type MeetingValues = Partial<Omit<MeetingRow, 'id' | 'user_id' | 'created_at'>>;

export async function insertMeeting(
  values: MeetingValues & { project_id: string; user_id: string; id?: string },
  db: Db = supabase,
): Promise<MeetingRow> {
  // The id is chosen before the insert (here, or by a caller that retries the
  // same insert), so the change event of this insert is known as ours.
  const id = values.id ?? crypto.randomUUID();
  localWrites.note('meetings', id);
  const { data, error } = await db
    .from('meetings')
    .insert({ ...values, id })
    .select(MEETING_COLUMNS)
    .single();
  if (error) throw error;
  return decodeMeeting(data);
}

export async function updateMeeting(meetingId: string, values: MeetingValues, db: Db = supabase): Promise<void> {
  localWrites.note('meetings', meetingId);
  const { error } = await db.from('meetings').update(values).eq('id', meetingId);
  if (error) throw error;
}

/**
 * Records a queued upload on its meeting: the object key, and the sync status
 * "uploading" unless a queue already reported the upload's end ("synced" or
 * "failed"), which happens when the queue was quicker than this write or this
 * write is a retry.
 */
export async function markMeetingAudioUploading(meetingId: string, key: string, db: Db = supabase): Promise<void> {
  localWrites.note('meetings', meetingId);
  const { data, error } = await db
    .from('meetings')
    .update({ audio_url: key, sync_status: 'uploading' })
    .eq('id', meetingId)
    .not('sync_status', 'in', '(synced,failed)')
    .select('id');
  if (error) throw error;
  if (Array.isArray(data) && data.length > 0) return;
  const { error: keyError } = await db.from('meetings').update({ audio_url: key }).eq('id', meetingId);
  if (keyError) throw keyError;
}

export async function deleteMeetingRow(meetingId: string, db: Db = supabase): Promise<void> {
  localWrites.note('meetings', meetingId);
  const { error } = await db.from('meetings').delete().eq('id', meetingId);
  if (error) throw error;
}
