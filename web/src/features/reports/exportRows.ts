// Each report as the tables its export writes: column headers and rows of
// cells, in the order the export files use. Pure; the writers that turn
// these into files are handed in (see exporters.ts).
import type { AuditReport, OwnerProductivityRow, ProjectHealthReport, RiskAnalysisReport } from './model';
import type { ReportProject } from './types';

export type ReportKind = 'owner-productivity' | 'project-health' | 'risk-analysis' | 'audit-governance';
export type Cell = string | number | null;

export interface ReportTable {
  heading: string;
  headers: string[];
  rows: Cell[][];
}

export interface ReportDocument {
  kind: ReportKind;
  title: string;
  tables: ReportTable[];
  /** The pieces of the report for writers that lay it out themselves. */
  source:
    | { kind: 'owner-productivity'; rows: OwnerProductivityRow[] }
    | { kind: 'project-health'; report: ProjectHealthReport }
    | { kind: 'risk-analysis'; report: RiskAnalysisReport; projects: ReportProject[] }
    | { kind: 'audit-governance'; report: AuditReport; projectName: string; period: string };
}

const oneDecimal = (v: number | null) => (v === null ? '-' : v.toFixed(1));
const yesNo = (v: boolean) => (v ? 'Yes' : 'No');
const day = (v: string | null) => (v ? v.slice(0, 10) : '');

export function ownerProductivityDocument(rows: OwnerProductivityRow[]): ReportDocument {
  return {
    kind: 'owner-productivity',
    title: 'Owner Productivity',
    source: { kind: 'owner-productivity', rows },
    tables: [
      {
        heading: 'Owner Productivity',
        headers: [
          'Owner',
          'Total Assigned',
          'Completed',
          'In Progress',
          'Pending',
          'Blocked',
          'Cancelled',
          'Overdue',
          'Completion Rate (%)',
          'Avg Completion (Days)',
          'On-Time Rate (%)',
        ],
        rows: rows.map((r) => [
          r.owner,
          r.assigned,
          r.completed,
          r.inProgress,
          r.pending,
          r.blocked,
          r.cancelled,
          r.overdue,
          r.completionRate,
          oneDecimal(r.avgDaysToCompletion),
          r.onTimeRate === null ? '-' : r.onTimeRate,
        ]),
      },
    ],
  };
}

export function projectHealthDocument(report: ProjectHealthReport): ReportDocument {
  const p = report.projects;
  const avgCompletion = p.length ? Math.round(p.reduce((s, r) => s + r.completionRate, 0) / p.length) : 0;
  return {
    kind: 'project-health',
    title: 'Project Health',
    source: { kind: 'project-health', report },
    tables: [
      {
        heading: 'Project Health',
        headers: ['Project', 'Health', 'Status', 'Completion', 'Overdue', 'Open Risks'],
        rows: p.map((r) => [r.projectName, r.score, r.status, `${r.completionRate}%`, r.overdue, r.openRisks]),
      },
      {
        heading: 'Summary',
        headers: ['Metric', 'Value'],
        rows: [
          ['Total Projects', p.length],
          ['Average Health Score', report.averageScore],
          ['Healthy Projects', report.counts.healthy],
          ['At Risk Projects', report.counts.at_risk],
          ['Critical Projects', report.counts.critical],
          ['Total Open Risks', p.reduce((s, r) => s + r.openRisks, 0)],
          ['Total Overdue Items', p.reduce((s, r) => s + r.overdue, 0)],
          ['Average Completion Rate', `${avgCompletion}%`],
        ],
      },
    ],
  };
}

export function riskAnalysisDocument(report: RiskAnalysisReport, projects: ReportProject[]): ReportDocument {
  const names = new Map(projects.map((p) => [p.id, p.name]));
  const counts = (heading: string, rows: { label: string; count: number }[]): ReportTable => ({
    heading,
    headers: ['Category', 'Count'],
    rows: rows.map((r) => [r.label, r.count]),
  });
  return {
    kind: 'risk-analysis',
    title: 'Risk Analysis',
    source: { kind: 'risk-analysis', report, projects },
    tables: [
      {
        heading: 'SUMMARY',
        headers: ['Metric', 'Value'],
        rows: [
          ['Total Risks', report.totals.all],
          ['Open Risks', report.totals.open],
          ['Mitigated Risks', report.totals.mitigated],
          ['Resolved Risks', report.totals.resolved],
          ['Avg Resolution Days', oneDecimal(report.avgResolutionDays)],
        ],
      },
      counts('BY SEVERITY', report.bySeverity),
      counts('BY STATUS', report.byStatus),
      counts('BY PROJECT', report.byProject),
      {
        heading: 'HIGH-IMPACT UNMITIGATED RISKS',
        headers: ['Project', 'Severity', 'Owner', 'Description'],
        rows: report.highImpactUnmitigated.map((r) => [
          names.get(r.project_id) ?? '',
          r.severity,
          r.owner ?? 'Unassigned',
          r.description,
        ]),
      },
    ],
  };
}

export function auditDocument(
  report: AuditReport,
  projects: ReportProject[],
  projectName: string,
  period: string,
): ReportDocument {
  const names = new Map(projects.map((p) => [p.id, p.name]));
  const meetings = new Map(report.meetings.map((m) => [m.id, m]));
  const meetingCells = (meetingId: string, projectId: string): Cell[] => [
    meetings.get(meetingId)?.title ?? '',
    day(meetings.get(meetingId)?.meeting_date ?? null),
    names.get(projectId) ?? '',
  ];
  const s = report.summary;
  const rate = s.actionItems ? Math.round((s.completed / s.actionItems) * 100) : 0;
  return {
    kind: 'audit-governance',
    title: 'Audit & Governance',
    source: { kind: 'audit-governance', report, projectName, period },
    tables: [
      {
        heading: 'Summary',
        headers: ['Metric', 'Value'],
        rows: [
          ['Project', projectName],
          ['Period', period],
          ['Report Date', new Date().toISOString().slice(0, 10)],
          ['Meetings', s.meetings],
          ['Decisions', s.decisions],
          ['Action Items', s.actionItems],
          ['Completed', s.completed],
          ['Completion Rate', `${rate}%`],
          ['Overdue', s.overdue],
          ['Average Closure Days', oneDecimal(s.avgDaysToClose)],
          ['Risks', s.risks],
          ['Resolved', s.resolved],
          ['High Severity', s.highOrCritical],
          ['Changes Tracked', s.changes],
        ],
      },
      {
        heading: 'Meetings',
        headers: ['Date', 'Title', 'Type', 'Status', 'Source', 'Project', 'Has MoM', 'Attendees'],
        rows: report.meetings.map((m) => [
          day(m.meeting_date ?? m.created_at),
          m.title,
          m.meeting_type,
          m.status,
          m.source,
          names.get(m.project_id) ?? '',
          yesNo(m.hasMinutes),
          m.attendees.join('; '),
        ]),
      },
      {
        heading: 'Decisions',
        headers: [
          'Decision Date',
          'Decision',
          'Owner',
          'Approver',
          'Impacted Area',
          'Reviewed',
          'Meeting',
          'Meeting Date',
          'Project',
        ],
        rows: report.decisions.map((d) => [
          day(d.decision_date),
          d.text,
          d.owner,
          d.approver,
          d.impacted_area,
          yesNo(d.reviewed),
          ...meetingCells(d.meeting_id, d.project_id),
        ]),
      },
      {
        heading: 'Action Items',
        headers: [
          'Task',
          'Owner',
          'Status',
          'Due Date',
          'Created',
          'Days to Close',
          'Overdue',
          'Recurring',
          'Reviewed',
          'Meeting',
          'Meeting Date',
          'Project',
        ],
        rows: report.actionItems.map((i) => [
          i.task,
          i.owner,
          i.status,
          day(i.due_date),
          day(i.created_at),
          i.daysToClose,
          yesNo(i.overdue),
          yesNo(i.is_recurring),
          yesNo(i.reviewed),
          ...meetingCells(i.meeting_id, i.project_id),
        ]),
      },
      {
        heading: 'Risks',
        headers: [
          'Risk',
          'Severity',
          'Probability',
          'Status',
          'Owner',
          'Mitigation',
          'Resolved',
          'Created',
          'Resolved At',
          'Days Open',
          'Meeting',
          'Meeting Date',
          'Project',
        ],
        rows: report.risks.map((r) => [
          r.description,
          r.severity,
          r.probability,
          r.status,
          r.owner,
          r.mitigation,
          yesNo(r.is_resolved),
          day(r.created_at),
          day(r.resolved_at),
          r.daysOpen,
          ...meetingCells(r.meeting_id, r.project_id),
        ]),
      },
      {
        heading: 'Changes',
        headers: ['Changed At', 'Item Type', 'Field', 'Old Value', 'New Value', 'Changed By'],
        rows: report.changes.map((c) => [
          c.changed_at,
          c.item_type,
          c.field_name,
          c.old_value,
          c.new_value,
          c.changed_by_email ?? c.changed_by,
        ]),
      },
    ],
  };
}
