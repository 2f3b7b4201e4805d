// The local recordings library as the page sees it: error texts, the name a
// recording gets on disk, and sizes for people.
import { getUserMessage } from '../../backend';
import { CommandError } from '../../bridge';

export const MAX_PROJECT_CHARS = 40;
export const MAX_TITLE_CHARS = 80;

/** The library's errors are sentences written for people; anything else gets the usual text. */
export function desktopLibraryError(error: unknown): string {
  if (typeof error === 'string' && error.trim() !== '') return error;
  if (error instanceof CommandError && typeof error.value === 'string' && error.value.trim() !== '') return error.value;
  return getUserMessage(error);
}

/** White space collapsed and trimmed, then cut to `limit` code points (never inside a character). */
export function clipText(text: string, limit: number): string {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  const points = Array.from(collapsed);
  return points.length > limit ? points.slice(0, limit).join('').trimEnd() : collapsed;
}

const CALENDAR_DATE = /^\d{4}-\d{2}-\d{2}$/;

/** "{date} {project} - {title}", or "{date} {title}" without a project; the core makes it safe for disk. */
export function buildRecordingDisplayName(
  meetingDate: string | null | undefined,
  projectName: string | null | undefined,
  title: string | null | undefined,
  today: Date = new Date(),
): string {
  const date = meetingDate && CALENDAR_DATE.test(meetingDate) ? meetingDate : today.toISOString().slice(0, 10);
  const project = clipText(projectName ?? '', MAX_PROJECT_CHARS);
  const name = clipText(title ?? '', MAX_TITLE_CHARS) || 'Meeting';
  return project ? `${date} ${project} - ${name}` : `${date} ${name}`;
}

const UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${UNITS[unit]}`;
}
