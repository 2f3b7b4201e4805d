// A project status report as text (the clipboard copy and the .txt file): a
// framed heading with the period, the status line, the sections that have
// content, and always the summary statistics and the short footer.
import { format } from 'date-fns';
import type { StatusReport } from '../../backend';
import { DOCUMENT_DATE, formatCalendarDate, SHORT_DATE } from './calendarDate';
import { getDateStamp, getExportFooterShort, sanitizeFileName } from './fileNames';
import { actionStatusLabel, severityLabel } from './labels';

const RULE = '='.repeat(60);
const THIN = '-'.repeat(60);
const SYMBOLS = { on_track: '●', at_risk: '◐', off_track: '○' } as const;

const dateOf = (time: string) => {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
};
const day = (time: string | null, pattern = SHORT_DATE) => {
  if (!time) return '';
  if (/^\d{4}-\d{2}-\d{2}$/.test(time)) return formatCalendarDate(time, pattern);
  const date = dateOf(time);
  return date ? format(date, pattern) : time;
};

/** "Week of {date}", "{Month yyyy}" or "{MMM d} - {MMM d, yyyy}". */
export function reportPeriodLabel(report: Pick<StatusReport, 'reportType' | 'reportPeriod'>): string {
  const from = dateOf(report.reportPeriod.from);
  const to = dateOf(report.reportPeriod.to);
  if (!from || !to) return '';
  if (report.reportType === 'weekly') return `Week of ${format(from, SHORT_DATE)}`;
  if (report.reportType === 'monthly') return format(to, 'MMMM yyyy');
  return `${format(from, 'MMM d')} - ${format(to, SHORT_DATE)}`;
}

const fit = (text: string, width: number) =>
  text.length > width ? `${text.slice(0, width - 3)}...` : text.padEnd(width, ' ');

export function statusReportText(report: StatusReport, now: Date = new Date()): string {
  const type = (report.reportType || 'status').toUpperCase();
  const lines = [RULE, `${type} PROJECT STATUS REPORT`, reportPeriodLabel(report), RULE, ''];
  lines.push(`Project: ${report.projectName}`);
  if (report.projectDescription) lines.push(report.projectDescription);
  lines.push(`Report Date: ${day(report.generatedAt, DOCUMENT_DATE)}`);
  lines.push(
    `Period: ${day(report.reportPeriod.from)} - ${day(report.reportPeriod.to)} (${report.reportPeriod.days} days)`,
    '',
  );
  const label = report.statusLabel || report.statusIndicator.replace(/_/g, ' ');
  lines.push(`STATUS: ${SYMBOLS[report.statusIndicator]} ${label.toUpperCase()}`);
  if (report.statusExplanation) lines.push(report.statusExplanation);
  const section = (heading: string, body: string[]) => {
    if (body.length) lines.push('', THIN, heading, THIN, ...body);
  };
  const p = report.progressSinceLastReport;
  section(
    'PROGRESS SINCE LAST REPORT',
    p
      ? [
          `Since ${day(p.previousReportDate)}:`,
          `  Action items completed: ${p.actionItemsCompleted}`,
          `  New action items: ${p.newActionItems}`,
          `  Milestones completed: ${p.milestonesCompleted}`,
          `  Risks resolved: ${p.risksResolved}`,
          `  New decisions: ${p.newDecisions}`,
          ...(p.progressSummary ? ['', p.progressSummary] : []),
        ]
      : [],
  );
  section('EXECUTIVE SUMMARY', report.executiveSummary ? [report.executiveSummary] : []);
  const asks = report.stakeholderDecisionsRequired;
  section('⚠ STAKEHOLDER DECISIONS REQUIRED', [
    ...(asks?.blockedItems ?? []).map((b) => `• Blocked: ${b.task}${b.owner ? ` (${b.owner})` : ''}`),
    ...(asks?.criticalRisks ?? []).map(
      (r) => `• Critical risk: ${r.description}${r.mitigation ? ` — Mitigation: ${r.mitigation}` : ''}`,
    ),
  ]);
  section(
    'KEY DECISIONS THIS PERIOD',
    report.keyDecisions.map(
      (d, i) => `${i + 1}. ${d.text}${d.owner ? ` (${d.owner})` : ''}${d.date ? ` — ${day(d.date)}` : ''}`,
    ),
  );
  section(
    'TOP ACTION ITEMS',
    report.topActionItems.length
      ? [
          `${fit('Task', 40)} ${fit('Owner', 12)} ${fit('Due', 12)} Status`,
          ...report.topActionItems.map(
            (a) =>
              `${fit(a.task, 40)} ${fit(a.owner ?? 'Unassigned', 12)} ${fit(day(a.dueDate) || '-', 12)} ${actionStatusLabel(
                a.status,
              )}${a.isOverdue ? ' [OVERDUE]' : ''}`,
          ),
        ]
      : [],
  );
  section(
    'CURRENT RISKS & BLOCKERS',
    report.openRisks.map(
      (r) =>
        `• [${severityLabel(r.severity)}] ${r.description}${r.owner ? ` (${r.owner})` : ''}${
          r.mitigation ? `\n  Mitigation: ${r.mitigation}` : ''
        }`,
    ),
  );
  section(
    'HIGHLIGHTS',
    report.highlights.map((h) => `• ${h}`),
  );
  const m = report.milestones;
  section(
    `MILESTONES (${m.completed}/${m.total} Completed)`,
    m.total || m.delayedItems.length || m.upcoming.length
      ? [
          `${m.completed} of ${m.total} completed, ${m.delayed} delayed`,
          ...(m.delayedItems.length
            ? [
                'DELAYED:',
                ...m.delayedItems.map((d) => `  • ${d.name} (${day(d.plannedDate)}, ${d.daysOverdue} days overdue)`),
              ]
            : []),
          ...(m.upcoming.length
            ? ['UPCOMING:', ...m.upcoming.map((u) => `  • ${u.name} (${day(u.plannedDate)})`)]
            : []),
        ]
      : [],
  );
  const s = report.stats;
  lines.push(
    '',
    THIN,
    'SUMMARY STATISTICS',
    THIN,
    `Meetings: ${s.totalMeetings} total, ${s.meetingsThisPeriod} this period`,
    `Decisions: ${s.totalDecisions} total, ${s.decisionsThisPeriod} this period`,
    `Action Items: ${s.actionItemsOpen} open, ${s.actionItemsCompleted} completed, ${s.actionItemsOverdue} overdue`,
    `Risks: ${s.risksOpen} open, ${s.risksResolved} resolved, ${s.risksCritical} critical, ${s.risksHigh} high`,
    `Milestones: ${m.completed}/${m.total} completed, ${m.delayed} delayed`,
    '',
    RULE,
    getExportFooterShort(now),
    RULE,
  );
  return lines.join('\n');
}

/** "{type label or Status}_Report_{sanitized project}_{date}.{txt|docx}". */
export function statusReportFileName(report: StatusReport, extension: 'txt' | 'docx', now: Date = new Date()) {
  const label = sanitizeFileName(report.reportTypeLabel.trim() || 'Status');
  return `${label}_Report_${sanitizeFileName(report.projectName)}_${getDateStamp(now)}.${extension}`;
}
