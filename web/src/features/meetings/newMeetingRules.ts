// Rules of the New Meeting form: default titles, the audio choice, file
// names and display names of recordings, and the checks before creation.
export type InputMode = 'upload_audio' | 'upload_transcript' | 'paste_transcript' | 'live_recording';

const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const TITLE_MAX = 60;

/** The meeting date field's default: today's date in UTC. */
export const todayUtc = (now: Date) => now.toISOString().slice(0, 10);

const LEADING_TIMESTAMP = /^\s*[[(]?\d{1,2}:\d{2}(?::\d{2})?(?:[.,]\d+)?[\])]?\s*-?\s*/;
const SPEAKER_LABEL = /^\s*[A-Za-z][\w.'-]*(?: [A-Za-z0-9][\w.'-]*){0,2}:(?:\s+|$)/;
const GENERIC_LABEL = /^\s*(?:speaker \d+|spk \d+|unknown speaker):\s*/i;

/** A title from the transcript's opening words; "" when nothing reads as one. */
export function titleFromTranscript(text: string): string {
  const lines = text.split(/\r?\n/).map((l) => l.replace(LEADING_TIMESTAMP, ''));
  const labelled = lines.filter((l) => SPEAKER_LABEL.test(l)).length >= 2;
  const cleaned = lines.map((l) => l.replace(labelled ? SPEAKER_LABEL : GENERIC_LABEL, ''));
  const first = cleaned.find((l) => /[\p{L}\p{N}]/u.test(l));
  if (first === undefined) return '';
  const line = first.replace(/\s+/g, ' ').trim();
  if (line.length <= TITLE_MAX) return line;
  const blank = line.slice(0, TITLE_MAX + 1).lastIndexOf(' ');
  const cut = blank > 30 ? line.slice(0, blank) : line.slice(0, TITLE_MAX);
  return `${cut.replace(/[\s,;:.-]+$/, '')}…`;
}

const withoutExtension = (name: string) => (name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name);

/** "Meeting Oct 15, 2026" from "2026-10-15". */
export function dateTitle(meetingDate: string): string {
  const [y, m, d] = meetingDate.split('-').map(Number);
  if (!y || !m || !d) return 'Meeting';
  return `Meeting ${SHORT_MONTHS[m - 1]} ${d}, ${y}`;
}

export function meetingTitle(input: {
  title: string;
  uploadFileName: string | null;
  transcriptFileName: string | null;
  transcript: string;
  meetingDate: string;
}): string {
  if (input.title.trim()) return input.title.trim();
  if (input.uploadFileName) return withoutExtension(input.uploadFileName);
  if (input.transcriptFileName) return withoutExtension(input.transcriptFileName);
  return titleFromTranscript(input.transcript) || dateTitle(input.meetingDate);
}

/** File extension by media type (first substring that matches); no type counts as webm. */
export function audioMimeToExt(mimeType: string | null | undefined): string {
  const type = (mimeType || 'audio/webm').toLowerCase();
  if (type.includes('ogg')) return 'ogg';
  if (type.includes('wav')) return 'wav';
  if (type.includes('webm')) return 'webm';
  if (type.includes('mp4') || type.includes('m4a')) return 'm4a';
  if (type.includes('mpeg') || type.includes('mp3')) return 'mp3';
  return 'webm';
}

export const recordingFileName = (mimeType: string | null | undefined, nowMs: number) =>
  `recording-${nowMs}.${audioMimeToExt(mimeType)}`;

/** "{date} {project ≤ 40} - {title ≤ 80}", or "{date} {title}" without a project; "Meeting" for no title. */
export function buildRecordingDisplayName(meetingDate: string, projectName: string | null, title: string): string {
  const name = (title.trim() || 'Meeting').slice(0, 80);
  const project = (projectName ?? '').trim().slice(0, 40);
  return project ? `${meetingDate} ${project} - ${name}` : `${meetingDate} ${name}`;
}

export type AudioChoice = { upload: 'file' | 'recording' | null; recordingPath: string | null };

/** What goes to the cloud, and whether the recording's file belongs to the meeting. */
export function selectMeetingAudio(input: {
  mode: InputMode;
  hasAudioFile: boolean;
  hasRecording: boolean;
  recordingPath: string | null;
  recordingStaysLocal: boolean;
  privateRun: boolean;
}): AudioChoice {
  const recordingPath = input.mode === 'live_recording' ? input.recordingPath : null;
  if (input.privateRun) return { upload: null, recordingPath };
  if (input.mode === 'upload_audio' && input.hasAudioFile) return { upload: 'file', recordingPath };
  if (input.mode === 'live_recording' && input.hasRecording && !input.recordingStaysLocal) {
    return { upload: 'recording', recordingPath };
  }
  return { upload: null, recordingPath };
}

export interface Refusal {
  title: string;
  description: string;
}

/** Why the form cannot be created yet, or null. */
export function contentRefusal(input: {
  mode: InputMode;
  hasAudioFile: boolean;
  hasRecording: boolean;
  transcript: string;
  hasTranscriptFile: boolean;
  audioTranscribed: boolean;
}): Refusal | null {
  const text = input.transcript.trim() !== '';
  const any = input.hasAudioFile || input.hasRecording || text || input.hasTranscriptFile;
  if (!any) {
    return input.mode === 'live_recording'
      ? {
          title: 'Record your meeting first',
          description: 'Tap "Start Recording" to capture your meeting, then transcribe it before creating.',
        }
      : {
          title: 'Please provide content',
          description: 'Upload an audio file, transcript file, paste a transcript, or record your meeting',
        };
  }
  if (
    input.mode === 'upload_audio' &&
    input.hasAudioFile &&
    !input.audioTranscribed &&
    !text &&
    !input.hasTranscriptFile
  ) {
    return {
      title: 'Please transcribe audio first',
      description: 'Click "Transcribe" to convert the audio to text before creating the meeting',
    };
  }
  if (input.mode === 'live_recording' && input.hasRecording && !input.audioTranscribed && !text) {
    return {
      title: 'Please transcribe recording first',
      description: 'Click "Transcribe" to convert your recording to text before creating the meeting',
    };
  }
  return null;
}

/** Progress of a cloud transcription: estimate, bar share and remaining text. */
export function transcriptionProgress(fileBytes: number, elapsedSeconds: number) {
  const estimate = Math.max((fileBytes / 1_048_576) * 1.5, 5) + 3;
  const remaining = Math.max(0, estimate - elapsedSeconds);
  const percent = Math.min(95, (elapsedSeconds / estimate) * 100);
  const s = Math.ceil(remaining);
  const text =
    remaining <= 0
      ? 'Almost done...'
      : s < 60
        ? `~${s}s remaining`
        : `~${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')} remaining`;
  return { estimate, percent, text };
}

export const formatUploadSize = (bytes: number) =>
  bytes < 1_048_576 ? `${Math.round(bytes / 1024)} KB` : `${(bytes / 1_048_576).toFixed(1)} MB`;
