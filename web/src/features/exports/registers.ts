// A project's registers of action items, decisions and risks as tables (the
// CSV and Word files are written from them), and the registers' file names.
// Every CSV cell passes escapeCSV.
import { format } from 'date-fns';
import { FILE_DATE, formatCalendarDate } from './calendarDate';
import { generateCSVContent } from './csv';
import { getDateStamp, sanitizeFileName } from './fileNames';
import type { ExportTable } from './tables';
import { actionStatusLabel, impactedAreaLabel, probabilityLabel, riskStatusLabel, severityLabel } from './labels';

export interface RegisterActionItem {
  task: string;
  owner?: string | null;
  due_date?: string | null;
  status: string;
  meetingTitle?: string | null;
  /** A point in time (RFC 3339). */
  created_at: string;
  is_reviewed?: boolean | null;
}

export interface RegisterDecision {
  text: string;
  owner?: string | null;
  approver?: string | null;
  impacted_area?: string | null;
  /** The decision's calendar date ("YYYY-MM-DD"). */
  decision_date?: string | null;
  meetingTitle?: string | null;
  is_reviewed?: boolean | null;
}

export interface RegisterRisk {
  description: string;
  severity?: string | null;
  probability?: string | null;
  status?: string | null;
  owner?: string | null;
  mitigation?: string | null;
  meetingTitle?: string | null;
}

const calendar = (text: string | null | undefined) => (text ? formatCalendarDate(text, FILE_DATE) : '');
const localDate = (time: string) => {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? time : format(date, FILE_DATE);
};
const yesNo = (value: boolean | null | undefined) => (value ? 'Yes' : 'No');

/** Action items in order of creation (the register's order in every format). */
export const inCreationOrder = (items: readonly RegisterActionItem[]) =>
  [...items].sort((a, b) => Date.parse(a.created_at) - Date.parse(b.created_at));

/** Rows in order of creation. */
export function actionItemsRegisterTable(items: readonly RegisterActionItem[]): ExportTable {
  return {
    heading: 'Action Items',
    headers: ['#', 'Task', 'Owner', 'Due Date', 'Status', 'Source Meeting', 'Created Date', 'Reviewed'],
    rows: inCreationOrder(items).map((item, i) => [
      i + 1,
      item.task,
      item.owner?.trim() ? item.owner : 'Unassigned',
      item.due_date ? calendar(item.due_date) : 'None',
      actionStatusLabel(item.status),
      item.meetingTitle ?? '',
      localDate(item.created_at),
      yesNo(item.is_reviewed),
    ]),
  };
}

export function decisionsRegisterTable(decisions: readonly RegisterDecision[]): ExportTable {
  return {
    heading: 'Decisions',
    headers: ['#', 'Date', 'Decision', 'Owner', 'Approver', 'Impacted Area', 'Source Meeting', 'Reviewed'],
    rows: decisions.map((d, i) => [
      i + 1,
      calendar(d.decision_date),
      d.text,
      d.owner ?? '',
      d.approver ?? '',
      impactedAreaLabel(d.impacted_area),
      d.meetingTitle ?? '',
      yesNo(d.is_reviewed),
    ]),
  };
}

export function risksRegisterTable(risks: readonly RegisterRisk[]): ExportTable {
  return {
    heading: 'Risks',
    headers: ['#', 'Description', 'Severity', 'Probability', 'Status', 'Owner', 'Mitigation', 'Source Meeting'],
    rows: risks.map((r, i) => [
      i + 1,
      r.description,
      severityLabel(r.severity),
      probabilityLabel(r.probability),
      riskStatusLabel(r.status),
      r.owner ?? '',
      r.mitigation ?? '',
      r.meetingTitle ?? '',
    ]),
  };
}

const csvOf = (table: ExportTable) => generateCSVContent(table.headers, table.rows);
export const actionItemsRegisterCsv = (items: readonly RegisterActionItem[]) => csvOf(actionItemsRegisterTable(items));
export const decisionsRegisterCsv = (decisions: readonly RegisterDecision[]) =>
  csvOf(decisionsRegisterTable(decisions));
export const risksRegisterCsv = (risks: readonly RegisterRisk[]) => csvOf(risksRegisterTable(risks));

export type RegisterKind = 'action-items' | 'decisions' | 'risks';

const REGISTER_SUFFIX: Record<RegisterKind, string> = {
  'action-items': 'Action_Items_Register',
  decisions: 'decisions_register',
  risks: 'Risks_Register',
};

/** "{sanitized project}_{register}_{date}.csv"; the risks register's Word file is "…_Risk_Register_…". */
export function registerFileName(
  project: string,
  kind: RegisterKind,
  extension: 'csv' | 'docx',
  now: Date = new Date(),
) {
  const suffix = kind === 'risks' && extension === 'docx' ? 'Risk_Register' : REGISTER_SUFFIX[kind];
  return `${sanitizeFileName(project)}_${suffix}_${getDateStamp(now)}.${extension}`;
}
