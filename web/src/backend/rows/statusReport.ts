// The status report as "generate-status-report" answers it and
// `project_reports` keeps it, read leniently: a missing list is empty, a
// missing count 0, a missing text empty, so a partial report still shows.
import { asRow, flag, num, readColumns, text, textList, textOr, type Row } from './read';

export type ReportStatus = 'on_track' | 'at_risk' | 'off_track';

export interface StatusReport {
  historySaved: boolean;
  generatedAt: string;
  projectName: string;
  projectDescription: string | null;
  reportType: string;
  reportTypeLabel: string;
  reportPeriod: { from: string; to: string; days: number };
  progressSinceLastReport: {
    previousReportDate: string;
    actionItemsCompleted: number;
    newActionItems: number;
    milestonesCompleted: number;
    risksResolved: number;
    newDecisions: number;
    progressSummary: string | null;
  } | null;
  executiveSummary: string;
  statusIndicator: ReportStatus;
  statusLabel: string;
  statusExplanation: string | null;
  keyDecisions: { text: string; owner: string | null; date: string | null }[];
  stakeholderDecisionsRequired: {
    blockedItems: { task: string; owner: string | null }[];
    criticalRisks: { description: string; mitigation: string | null }[];
  } | null;
  topActionItems: { task: string; owner: string | null; dueDate: string | null; status: string; isOverdue: boolean }[];
  openRisks: { description: string; severity: string; mitigation: string | null; owner: string | null }[];
  highlights: string[];
  stats: Record<(typeof STAT_NAMES)[number], number>;
  milestones: {
    total: number;
    completed: number;
    delayed: number;
    upcoming: { name: string; plannedDate: string | null; status: string }[];
    delayedItems: { name: string; plannedDate: string | null; daysOverdue: number }[];
  };
  stakeholders: string[];
  themes: string[];
}

const STAT_NAMES = [
  'totalMeetings',
  'meetingsThisPeriod',
  'decisionsThisPeriod',
  'totalDecisions',
  'actionItemsCompleted',
  'actionItemsOpen',
  'actionItemsOverdue',
  'actionItemsBlocked',
  'risksResolved',
  'risksOpen',
  'risksCritical',
  'risksHigh',
] as const;

const isRow = (v: unknown): v is Row => typeof v === 'object' && v !== null && !Array.isArray(v);
const rowOf = (v: unknown): Row => (isRow(v) ? v : {});
const rows = (v: unknown): Row[] => (Array.isArray(v) ? v.filter(isRow) : []);
const count = (row: Row, column: string) => num(row, column) ?? 0;
const STATUSES: readonly ReportStatus[] = ['on_track', 'at_risk', 'off_track'];

export function decodeStatusReport(value: unknown): StatusReport {
  const row = asRow('project_reports', value);
  const period = rowOf(row.reportPeriod);
  const progress = isRow(row.progressSinceLastReport) ? row.progressSinceLastReport : null;
  const asks = isRow(row.stakeholderDecisionsRequired) ? row.stakeholderDecisionsRequired : null;
  const milestones = rowOf(row.milestones);
  const status = text(row, 'statusIndicator');
  return {
    historySaved: flag(row, 'historySaved', true),
    generatedAt: textOr(row, 'generatedAt', ''),
    projectName: textOr(row, 'projectName', ''),
    projectDescription: text(row, 'projectDescription'),
    reportType: textOr(row, 'reportType', 'custom'),
    reportTypeLabel: textOr(row, 'reportTypeLabel', ''),
    reportPeriod: { from: textOr(period, 'from', ''), to: textOr(period, 'to', ''), days: count(period, 'days') },
    progressSinceLastReport: progress && {
      previousReportDate: textOr(progress, 'previousReportDate', ''),
      ...readColumns(progress, count, [
        'actionItemsCompleted',
        'newActionItems',
        'milestonesCompleted',
        'risksResolved',
        'newDecisions',
      ]),
      progressSummary: text(progress, 'progressSummary'),
    },
    executiveSummary: textOr(row, 'executiveSummary', ''),
    statusIndicator: STATUSES.find((s) => s === status) ?? 'on_track',
    statusLabel: textOr(row, 'statusLabel', ''),
    statusExplanation: text(row, 'statusExplanation'),
    keyDecisions: rows(row.keyDecisions).map((d) => ({
      text: textOr(d, 'text', ''),
      ...readColumns(d, text, ['owner', 'date']),
    })),
    stakeholderDecisionsRequired: asks && {
      blockedItems: rows(asks.blockedItems).map((b) => ({ task: textOr(b, 'task', ''), owner: text(b, 'owner') })),
      criticalRisks: rows(asks.criticalRisks).map((r) => ({
        description: textOr(r, 'description', ''),
        mitigation: text(r, 'mitigation'),
      })),
    },
    topActionItems: rows(row.topActionItems).map((a) => ({
      task: textOr(a, 'task', ''),
      ...readColumns(a, text, ['owner', 'dueDate']),
      status: textOr(a, 'status', 'pending'),
      isOverdue: flag(a, 'isOverdue'),
    })),
    openRisks: rows(row.openRisks).map((r) => ({
      description: textOr(r, 'description', ''),
      severity: textOr(r, 'severity', 'medium'),
      ...readColumns(r, text, ['mitigation', 'owner']),
    })),
    highlights: textList(row, 'highlights'),
    stats: readColumns(rowOf(row.stats), count, STAT_NAMES),
    milestones: {
      ...readColumns(milestones, count, ['total', 'completed', 'delayed']),
      upcoming: rows(milestones.upcoming).map((m) => ({
        name: textOr(m, 'name', ''),
        plannedDate: text(m, 'plannedDate'),
        status: textOr(m, 'status', 'pending'),
      })),
      delayedItems: rows(milestones.delayedItems).map((m) => ({
        name: textOr(m, 'name', ''),
        plannedDate: text(m, 'plannedDate'),
        daysOverdue: count(m, 'daysOverdue'),
      })),
    },
    stakeholders: textList(row, 'stakeholders'),
    themes: textList(row, 'themes'),
  };
}
