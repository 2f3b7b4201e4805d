// Rows of `meetings`, with the columns the page reads and writes.
import { asRow, flag, key, text, textOr, word, wordOrNull } from './read';

export const MEETING_STATUSES = ['draft', 'processing', 'confirmed'] as const;
export type MeetingStatus = (typeof MEETING_STATUSES)[number];
export const MEETING_SOURCES = ['audio', 'transcript', 'both'] as const;
export type MeetingSource = (typeof MEETING_SOURCES)[number];

export interface MeetingRow {
  id: string;
  project_id: string;
  user_id: string;
  title: string;
  meeting_date: string | null;
  meeting_type: string | null;
  source: MeetingSource | null;
  status: MeetingStatus;
  audio_url: string | null;
  sync_status: string | null;
  audio_deleted_at: string | null;
  audio_deleted_reason: string | null;
  processing_started_at: string | null;
  is_temporary: boolean;
  expires_at: string | null;
  recording_consent_acknowledged: boolean;
  recording_consent_acknowledged_at: string | null;
  recording_consent_version: string | null;
  created_at: string;
}

export const MEETING_COLUMNS = [
  'id',
  'project_id',
  'user_id',
  'title',
  'meeting_date',
  'meeting_type',
  'source',
  'status',
  'audio_url',
  'sync_status',
  'audio_deleted_at',
  'audio_deleted_reason',
  'processing_started_at',
  'is_temporary',
  'expires_at',
  'recording_consent_acknowledged',
  'recording_consent_acknowledged_at',
  'recording_consent_version',
  'created_at',
].join(', ');

export function decodeMeeting(value: unknown): MeetingRow {
  const row = asRow('meetings', value);
  return {
    id: key('meetings', row, 'id'),
    project_id: key('meetings', row, 'project_id'),
    user_id: key('meetings', row, 'user_id'),
    title: textOr(row, 'title', ''),
    meeting_date: text(row, 'meeting_date'),
    meeting_type: text(row, 'meeting_type'),
    source: wordOrNull(row, 'source', MEETING_SOURCES),
    // An unknown status is shown as a draft: it can be edited and processed again.
    status: word(row, 'status', MEETING_STATUSES, 'draft'),
    audio_url: text(row, 'audio_url'),
    sync_status: text(row, 'sync_status'),
    audio_deleted_at: text(row, 'audio_deleted_at'),
    audio_deleted_reason: text(row, 'audio_deleted_reason'),
    processing_started_at: text(row, 'processing_started_at'),
    is_temporary: flag(row, 'is_temporary'),
    expires_at: text(row, 'expires_at'),
    recording_consent_acknowledged: flag(row, 'recording_consent_acknowledged'),
    recording_consent_acknowledged_at: text(row, 'recording_consent_acknowledged_at'),
    recording_consent_version: text(row, 'recording_consent_version'),
    created_at: textOr(row, 'created_at', ''),
  };
}
