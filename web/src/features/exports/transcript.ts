// Transcript exports: plain text, Markdown with inert lines, and SubRip
// subtitles from the timed segments of an unedited transcript.
import { DOCUMENT_DATE, FILE_DATE, formatCalendarDate, parseCalendarDate } from './calendarDate';
import { downloadBlob, type DownloadDeps } from './download';
import { sanitizeFileName } from './fileNames';

export interface TranscriptSegment {
  text: string;
  start: number | null;
  end: number | null;
  order: number;
  speaker: string | null;
}

export interface TranscriptMeeting {
  title: string;
  date: string;
}

export interface TranscriptDoc {
  content: string;
  edited: boolean;
}

export type TranscriptKind = 'txt' | 'md' | 'srt';

export const SRT_EDITED = 'Edited transcripts export as text';
export const SRT_NO_TIMES = "Timestamps aren't available for this transcript";
export const SRT_UNAVAILABLE = 'This transcript cannot be exported as subtitles.';
const DEFAULT_CUE_SECONDS = 3;

export const toPlainText = (transcript: TranscriptDoc) => `${transcript.content.trim()}\n`;

/** Escapes Markdown's markup characters and a leading heading or list marker. */
export function inertLine(line: string): string {
  const escaped = line.replace(/[\\`*_[\]<>]/g, (ch) => `\\${ch}`);
  return escaped.replace(/^(\s*)(#|-|\+|\d+\.)/, '$1\\$2');
}

function clock(seconds: number): string {
  const total = Math.max(0, Math.floor(seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const ss = String(total % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

const hardBreaks = (text: string) => text.split(/\r?\n/).map(inertLine).join('  \n');
const byOrder = (segments: readonly TranscriptSegment[]) => [...segments].sort((a, b) => a.order - b.order);

export function toMarkdown(
  meeting: TranscriptMeeting,
  segments: readonly TranscriptSegment[] | null,
  transcript: TranscriptDoc,
): string {
  const title = meeting.title.replace(/\s+/g, ' ').trim() || 'Meeting';
  const parts = [`# ${inertLine(title)}`, ''];
  if (parseCalendarDate(meeting.date)) parts.push(`_${formatCalendarDate(meeting.date, DOCUMENT_DATE)}_`, '');
  if (!transcript.edited && segments && segments.length > 0) {
    for (const segment of byOrder(segments)) {
      const head = [
        segment.speaker ? `**${inertLine(segment.speaker)}**` : '',
        segment.start !== null ? `[${clock(segment.start)}]` : '',
      ]
        .join(' ')
        .trim();
      const text = hardBreaks(segment.text.trim());
      parts.push(head ? `${head}  \n${text}` : text, '');
    }
  } else {
    for (const paragraph of transcript.content.split(/\r?\n\s*\r?\n/)) {
      if (paragraph.trim() !== '') parts.push(hardBreaks(paragraph.trim()), '');
    }
  }
  return `${parts.join('\n').trimEnd()}\n`;
}

/** "HH:MM:SS,mmm" from seconds rounded to milliseconds. */
export function srtTime(seconds: number): string {
  const ms = Math.max(0, Math.round(seconds * 1000));
  const pad = (n: number, width: number) => String(n).padStart(width, '0');
  return `${pad(Math.floor(ms / 3_600_000), 2)}:${pad(Math.floor(ms / 60_000) % 60, 2)}:${pad(
    Math.floor(ms / 1000) % 60,
    2,
  )},${pad(ms % 1000, 3)}`;
}

export function srtUnavailableReason(
  segments: readonly TranscriptSegment[] | null,
  transcript: TranscriptDoc,
): string | null {
  if (transcript.edited) return SRT_EDITED;
  if (!segments || segments.length === 0 || segments.some((s) => s.start === null)) return SRT_NO_TIMES;
  return null;
}

export function toSrt(segments: readonly TranscriptSegment[]): string {
  const cues = byOrder(segments);
  return cues
    .map((segment, i) => {
      const start = segment.start ?? 0;
      const next = cues[i + 1]?.start ?? null;
      let end = start + DEFAULT_CUE_SECONDS;
      if (segment.end !== null && segment.end > start) end = segment.end;
      else if (next !== null && next > start) end = next;
      const speaker = segment.speaker ? `${segment.speaker}: ` : '';
      return `${i + 1}\n${srtTime(start)} --> ${srtTime(end)}\n${speaker}${segment.text.trim()}\n`;
    })
    .join('\n');
}

export function transcriptFileName(meeting: TranscriptMeeting, kind: TranscriptKind): string {
  const name = sanitizeFileName(meeting.title.trim() || 'meeting');
  const date = parseCalendarDate(meeting.date) ? `_${formatCalendarDate(meeting.date, FILE_DATE)}` : '';
  return `Transcript_${name}${date}.${kind}`;
}

const MIME: Record<TranscriptKind, string> = {
  txt: 'text/plain;charset=utf-8',
  md: 'text/markdown;charset=utf-8',
  srt: 'application/x-subrip;charset=utf-8',
};

export async function downloadTranscript(
  kind: TranscriptKind,
  meeting: TranscriptMeeting,
  segments: readonly TranscriptSegment[] | null,
  transcript: TranscriptDoc,
  deps?: DownloadDeps,
): Promise<string | null> {
  let text: string;
  if (kind === 'srt') {
    const reason = srtUnavailableReason(segments, transcript);
    if (reason !== null || !segments) throw new Error(reason ?? SRT_UNAVAILABLE);
    text = toSrt(segments);
  } else text = kind === 'md' ? toMarkdown(meeting, segments, transcript) : toPlainText(transcript);
  return downloadBlob(new Blob([text], { type: MIME[kind] }), transcriptFileName(meeting, kind), deps);
}
