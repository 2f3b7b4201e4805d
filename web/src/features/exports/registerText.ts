// The registers as clipboard text: a heading with the register's counts and
// one numbered block per item ("#001 | In Progress | OVERDUE").
import { daysPast } from '../../lib/calendarDates';
import { formatCalendarDate, SHORT_DATE } from './calendarDate';
import { getExportFooterShort } from './fileNames';
import { actionStatusLabel, impactedAreaLabel, probabilityLabel, riskStatusLabel, severityLabel } from './labels';
import {
  inCreationOrder,
  type RegisterActionItem,
  type RegisterDecision,
  type RegisterKind,
  type RegisterRisk,
} from './registers';

const RULE = '='.repeat(60);
const number = (i: number) => `#${String(i + 1).padStart(3, '0')}`;
const orNone = (text: string | null | undefined, none: string) => (text?.trim() ? text : none);
const closed = (status: string) => status === 'completed' || status === 'cancelled';

/** Due before today (a calendar date) and neither completed nor cancelled. */
export const isOverdueItem = (item: Pick<RegisterActionItem, 'status' | 'due_date'>, now: Date) =>
  !closed(item.status) && (daysPast(item.due_date, now) ?? 0) > 0;

/** Not past (today allowed) and at most 7 days ahead. */
const dueThisWeek = (item: Pick<RegisterActionItem, 'status' | 'due_date'>, now: Date) => {
  const past = daysPast(item.due_date, now);
  return !closed(item.status) && past !== null && past <= 0 && past >= -7;
};

function frame(title: string, project: string, counts: string[], blocks: string[][], now: Date): string {
  const lines = [RULE, title, `Project: ${project}`, RULE, ...counts, RULE];
  for (const block of blocks) lines.push('', ...block);
  if (blocks.length === 0) lines.push('', 'No items.');
  lines.push('', RULE, getExportFooterShort(now), RULE);
  return lines.join('\n');
}

export function actionItemsRegisterText(project: string, items: readonly RegisterActionItem[], now = new Date()) {
  const count = (status: string) => items.filter((i) => i.status === status).length;
  const counts = [
    `Total: ${items.length}`,
    `Pending: ${count('pending')} | In Progress: ${count('in_progress')} | Blocked: ${count('blocked')}`,
    `Completed: ${count('completed')} | Cancelled: ${count('cancelled')}`,
    `Overdue: ${items.filter((i) => isOverdueItem(i, now)).length} | Due This Week: ${
      items.filter((i) => dueThisWeek(i, now)).length
    }`,
  ];
  const blocks = inCreationOrder(items).map((item, i) => [
    `${number(i)} | ${actionStatusLabel(item.status)}${isOverdueItem(item, now) ? ' | OVERDUE' : ''}`,
    `Task: ${item.task}`,
    `Owner: ${orNone(item.owner, 'Unassigned')}`,
    `Due: ${item.due_date ? formatCalendarDate(item.due_date, SHORT_DATE) : 'None'}`,
    `Meeting: ${orNone(item.meetingTitle, '-')}`,
    `Reviewed: ${item.is_reviewed ? 'Yes' : 'No'}`,
  ]);
  return frame('ACTION ITEMS REGISTER', project, counts, blocks, now);
}

export function decisionsRegisterText(project: string, decisions: readonly RegisterDecision[], now = new Date()) {
  const reviewed = decisions.filter((d) => d.is_reviewed).length;
  const blocks = decisions.map((d, i) => [
    `${number(i)} | ${d.decision_date ? formatCalendarDate(d.decision_date, SHORT_DATE) : 'No date'}`,
    `Decision: ${d.text}`,
    `Owner: ${orNone(d.owner, '-')}`,
    `Approver: ${orNone(d.approver, '-')}`,
    `Impacted Area: ${impactedAreaLabel(d.impacted_area)}`,
    `Meeting: ${orNone(d.meetingTitle, '-')}`,
    `Reviewed: ${d.is_reviewed ? 'Yes' : 'No'}`,
  ]);
  return frame('DECISIONS REGISTER', project, [`Total: ${decisions.length} | Reviewed: ${reviewed}`], blocks, now);
}

export function risksRegisterText(project: string, risks: readonly RegisterRisk[], now = new Date()) {
  const count = (severity: string) => risks.filter((r) => r.severity === severity).length;
  const counts = [
    `Total: ${risks.length}`,
    `Critical: ${count('critical')} | High: ${count('high')} | Medium: ${count('medium')} | Low: ${count('low')}`,
  ];
  const blocks = risks.map((r, i) => [
    `${number(i)} | ${severityLabel(r.severity)} | ${riskStatusLabel(r.status)}`,
    `Risk: ${r.description}`,
    `Probability: ${probabilityLabel(r.probability)}`,
    `Owner: ${orNone(r.owner, '-')}`,
    `Mitigation: ${orNone(r.mitigation, 'None')}`,
    `Meeting: ${orNone(r.meetingTitle, '-')}`,
  ]);
  return frame('RISKS REGISTER', project, counts, blocks, now);
}

export type RegisterItems =
  | { kind: 'action-items'; items: readonly RegisterActionItem[] }
  | { kind: 'decisions'; items: readonly RegisterDecision[] }
  | { kind: 'risks'; items: readonly RegisterRisk[] };

export function registerText(project: string, register: RegisterItems, now = new Date()): string {
  if (register.kind === 'action-items') return actionItemsRegisterText(project, register.items, now);
  if (register.kind === 'decisions') return decisionsRegisterText(project, register.items, now);
  return risksRegisterText(project, register.items, now);
}

export const REGISTER_TITLES: Record<RegisterKind, string> = {
  'action-items': 'Action Items Register',
  decisions: 'Decisions Register',
  risks: 'Risk Register',
};
