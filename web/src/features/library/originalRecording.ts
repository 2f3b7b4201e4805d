// Where a meeting's original recording can be played from: this computer,
// the backend's storage, still on its way, deleted by retention, or nowhere.
import { format } from 'date-fns';

export type RecordingSourceKind = 'local' | 'uploading' | 'cloud' | 'deleted' | 'none';

export type RecordingSource =
  { kind: 'local' | 'uploading' | 'cloud' | 'none' } | { kind: 'deleted'; deletedAt: string; reason: string | null };

export interface RecordingMeetingFields {
  audio_url: string | null;
  sync_status: string | null;
  audio_deleted_at: string | null;
  audio_deleted_reason: string | null;
}

export const isUploadingStatus = (status: string | null | undefined) => status === 'uploading' || status === 'pending';

export function resolveRecordingSource(meeting: RecordingMeetingFields, hasLocalFile: boolean): RecordingSource {
  if (hasLocalFile) return { kind: 'local' };
  if (meeting.audio_url) {
    if (isUploadingStatus(meeting.sync_status)) return { kind: 'uploading' };
    return { kind: meeting.sync_status === 'failed' ? 'none' : 'cloud' };
  }
  if (meeting.audio_deleted_at) {
    return { kind: 'deleted', deletedAt: meeting.audio_deleted_at, reason: meeting.audio_deleted_reason };
  }
  return { kind: 'none' };
}

export function deletedRecordingMessage(deletedAt: string | null, reason: string | null): string {
  const time = deletedAt ? new Date(deletedAt) : null;
  const when = time && !Number.isNaN(time.getTime()) ? `on ${format(time, 'MMM d, yyyy')}` : 'earlier';
  const why =
    reason === 'after_processing'
      ? ' (your setting: delete right after transcription)'
      : reason === 'retention_30d'
        ? ' (30-day retention)'
        : '';
  return `The uploaded recording was deleted ${when}${why}. Your transcript and minutes are kept.`;
}

// eslint-disable-next-line no-control-regex
const UNSAFE_NAME = /[\u0000-\u001f\\/:*?"<>|]/g;

/** "{stem or recording}.{extension}" for a saved copy of the recording. */
export function recordingFileName(title: string | null | undefined, audioPath: string | null | undefined): string {
  const ext = /\.([A-Za-z0-9]{2,5})$/.exec(audioPath ?? '')?.[1]?.toLowerCase() ?? 'webm';
  const stem = Array.from((title ?? '').replace(UNSAFE_NAME, ' ').replace(/\s+/g, ' ').trim())
    .slice(0, 100)
    .join('')
    .trim();
  return `${stem || 'recording'}.${ext}`;
}

export function mimeForRecording(path: string): string {
  const ext = /\.([^./\\]+)$/.exec(path)?.[1]?.toLowerCase();
  switch (ext) {
    case 'ogg':
      return 'audio/ogg';
    case 'm4a':
    case 'mp4':
      return 'audio/mp4';
    case 'mp3':
      return 'audio/mpeg';
    case 'wav':
      return 'audio/wav';
    default:
      return 'audio/webm';
  }
}
