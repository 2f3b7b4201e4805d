// A project draft (PRD, user stories, ...) as Markdown: its heading line,
// sections with cited items, open questions and the footer. Citations name
// the meeting and its date; a meeting that no longer exists shows as deleted
// and its quote is left out.
import { format } from 'date-fns';
import type { DraftDocument } from '../../backend';
import { FILE_DATE, SHORT_DATE } from './calendarDate';
import { getExportFooter, sanitizeFileName } from './fileNames';

/** A meeting a draft may cite: its title and date, or null when it was deleted. */
export type DraftMeetings = ReadonlyMap<string, { title: string; date: string } | null>;

export interface DraftExport {
  projectName: string;
  draftLabel: string;
  createdAt: string;
  draft: DraftDocument;
  meetings: DraftMeetings;
}

const shortDate = (time: string) => {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? time : format(date, SHORT_DATE);
};

/** "[{title}, {date}]", "[meeting deleted]" or "[unknown meeting]". */
export function citationLabel(meetings: DraftMeetings, meetingId: string): string {
  if (!meetings.has(meetingId)) return '[unknown meeting]';
  const meeting = meetings.get(meetingId);
  return meeting ? `[${meeting.title || 'Untitled meeting'}, ${shortDate(meeting.date)}]` : '[meeting deleted]';
}

export function draftSourceLine(data: DraftExport): string {
  const coverage = data.draft.coverage;
  const from =
    coverage && coverage.meetings_used < coverage.meetings_reviewed
      ? `the ${coverage.meetings_used} most recent of ${coverage.meetings_reviewed} reviewed meetings`
      : `${coverage?.meetings_reviewed ?? data.meetings.size} reviewed meetings`;
  return `${data.draftLabel} · ${data.projectName} · drafted ${shortDate(data.createdAt)} from ${from}`;
}

export function draftMarkdown(data: DraftExport, now: Date = new Date()): string {
  const lines = [`# ${data.draft.title}`, '', draftSourceLine(data)];
  for (const section of data.draft.sections) {
    lines.push('', `## ${section.heading}`, '');
    for (const item of section.items) {
      const cites = item.citations.map((c) => ` ${citationLabel(data.meetings, c.meeting_id)}`).join('');
      lines.push(`- ${item.text}${cites}`);
      for (const c of item.citations) {
        if (c.quote && data.meetings.get(c.meeting_id)) {
          lines.push(`  - From the minutes ${citationLabel(data.meetings, c.meeting_id)}: "${c.quote}"`);
        }
      }
    }
  }
  lines.push('', '## Open questions', '');
  if (data.draft.open_questions.length === 0) lines.push('Nothing unsupported was found.');
  for (const q of data.draft.open_questions) lines.push(`- ${q.text}${q.why ? ` — ${q.why}` : ''}`);
  lines.push('', '---', '', getExportFooter(now), '');
  return lines.join('\n');
}

/** "{sanitized project}_{sanitized draft label}_{created yyyy-MM-dd}.{md|docx}". */
export function draftFileName(
  data: Pick<DraftExport, 'projectName' | 'draftLabel' | 'createdAt'>,
  extension: 'md' | 'docx',
) {
  const created = new Date(data.createdAt);
  const stamp = Number.isNaN(created.getTime()) ? data.createdAt.slice(0, 10) : format(created, FILE_DATE);
  return `${sanitizeFileName(data.projectName)}_${sanitizeFileName(data.draftLabel)}_${stamp}.${extension}`;
}
