// The items of one register kind as the project page's filter bar shows them
// (after its filters): a short table of text, owner, dates and meeting.
import { formatCalendarDate, FILE_DATE } from './calendarDate';
import { getDateStamp, sanitizeFileName } from './fileNames';
import { actionStatusLabel, severityLabel } from './labels';
import type { RegisterKind } from './registers';
import type { ExportTable } from './tables';

export interface ProjectExportItem {
  /** The task, the decision's text or the risk's description. */
  text: string;
  owner?: string | null;
  /** Action items: the due date; decisions: the decision's date. */
  date?: string | null;
  status?: string | null;
  severity?: string | null;
  mitigation?: string | null;
  meetingTitle?: string | null;
}

const day = (text: string | null | undefined) => (text ? formatCalendarDate(text, FILE_DATE) : '');

export function projectItemsTable(kind: RegisterKind, items: readonly ProjectExportItem[]): ExportTable {
  if (kind === 'action-items') {
    return {
      heading: 'Action Items',
      headers: ['Task', 'Owner', 'Due Date', 'Status', 'Meeting'],
      rows: items.map((i) => [i.text, i.owner ?? '', day(i.date), actionStatusLabel(i.status), i.meetingTitle ?? '']),
    };
  }
  if (kind === 'decisions') {
    return {
      heading: 'Decisions',
      headers: ['Decision', 'Owner', 'Date', 'Meeting'],
      rows: items.map((i) => [i.text, i.owner ?? '', day(i.date), i.meetingTitle ?? '']),
    };
  }
  return {
    heading: 'Risks',
    headers: ['Risk', 'Owner', 'Severity', 'Mitigation', 'Meeting'],
    rows: items.map((i) => [
      i.text,
      i.owner ?? '',
      severityLabel(i.severity),
      i.mitigation ?? '',
      i.meetingTitle ?? '',
    ]),
  };
}

/** "{sanitized project}_{kind}_{date}.{csv|docx}". */
export const projectItemsFileName = (
  project: string,
  kind: RegisterKind,
  extension: 'csv' | 'docx',
  now: Date = new Date(),
) => `${sanitizeFileName(project)}_${kind}_${getDateStamp(now)}.${extension}`;
