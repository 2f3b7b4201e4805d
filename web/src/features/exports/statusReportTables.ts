// A status report as a tabular export (the Word layout): the status and
// summary lines, then decisions, action items, risks, milestones and the
// statistics as tables.
import type { StatusReport } from '../../backend';
import { actionStatusLabel, severityLabel } from './labels';
import { reportPeriodLabel } from './statusReportText';
import type { TabularExport } from './tables';

export function statusReportTables(r: StatusReport): TabularExport {
  const s = r.stats;
  const m = r.milestones;
  return {
    title: `${(r.reportType || 'status').toUpperCase()} PROJECT STATUS REPORT`,
    projectName: r.projectName,
    summary: [
      ['Period', reportPeriodLabel(r)],
      ['Status', r.statusLabel || r.statusIndicator],
      ...(r.statusExplanation ? [['Status Explanation', r.statusExplanation] as const] : []),
      ['Executive Summary', r.executiveSummary],
      ...(r.progressSinceLastReport?.progressSummary
        ? [['Progress Since Last Report', r.progressSinceLastReport.progressSummary] as const]
        : []),
      ...r.highlights.map((h) => ['Highlight', h] as const),
    ],
    tables: [
      {
        heading: 'Key Decisions This Period',
        headers: ['Decision', 'Owner', 'Date'],
        rows: r.keyDecisions.map((d) => [d.text, d.owner ?? '', d.date ?? '']),
      },
      {
        heading: 'Top Action Items',
        headers: ['Task', 'Owner', 'Due', 'Status'],
        rows: r.topActionItems.map((a) => [
          a.task,
          a.owner ?? 'Unassigned',
          a.dueDate ?? '',
          a.isOverdue ? 'Overdue' : actionStatusLabel(a.status),
        ]),
      },
      {
        heading: 'Current Risks & Blockers',
        headers: ['Risk', 'Severity', 'Mitigation', 'Owner'],
        rows: r.openRisks.map((k) => [k.description, severityLabel(k.severity), k.mitigation ?? '', k.owner ?? '']),
      },
      {
        heading: `Milestones (${m.completed}/${m.total} Completed)`,
        headers: ['Milestone', 'Planned', 'Status'],
        rows: [
          ...m.delayedItems.map((d) => [d.name, d.plannedDate ?? '', `Delayed ${d.daysOverdue} days`]),
          ...m.upcoming.map((u) => [u.name, u.plannedDate ?? '', u.status]),
        ],
      },
      {
        heading: 'Summary Statistics',
        headers: ['Metric', 'Value'],
        rows: [
          ['Total Meetings', s.totalMeetings],
          ['Meetings This Period', s.meetingsThisPeriod],
          ['Total Decisions', s.totalDecisions],
          ['Decisions This Period', s.decisionsThisPeriod],
          ['Action Items Open', s.actionItemsOpen],
          ['Action Items Completed', s.actionItemsCompleted],
          ['Action Items Overdue', s.actionItemsOverdue],
          ['Risks Open', s.risksOpen],
          ['Risks Resolved', s.risksResolved],
          ['Critical Risks', s.risksCritical],
          ['High Risks', s.risksHigh],
          ['Milestones Delayed', m.delayed],
        ],
      },
    ],
  };
}
