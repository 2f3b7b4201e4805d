// Rows of a project's own records: `milestones`, `project_alerts` (dismissed
// alerts), `project_context` and `project_metrics_history`.
import { asRow, flag, keyedRow, num, readColumns, text, textList, textOr } from './read';

export const MILESTONE_STATUSES = ['pending', 'completed', 'at_risk', 'delayed'] as const;
export type MilestoneStatus = (typeof MILESTONE_STATUSES)[number];

export interface MilestoneRow {
  id: string;
  project_id: string;
  name: string;
  description: string | null;
  planned_date: string | null;
  actual_date: string | null;
  status: string;
  notes: string | null;
  completed_at: string | null;
  /** Milestones this one waits for (stored as one id or a list). */
  depends_on: string[];
  /** Whole days of work before the planned day, when estimated. */
  estimated_duration: number | null;
}

export interface AlertRow {
  alert_type: string;
  item_id: string;
  is_dismissed: boolean;
}

export interface ProjectContextRow {
  summary: string | null;
  key_stakeholders: string[];
  active_themes: string[];
  meeting_count: number;
  total_decisions: number;
  total_action_items: number;
  total_risks: number;
  open_action_items: number;
  overdue_action_items: number;
  blocked_action_items: number;
  high_severity_risks: number;
  delayed_milestones: number;
  overall_status: string | null;
  status_explanation: string | null;
  last_synced_at: string | null;
}

export interface MetricsSnapshotRow {
  snapshot_date: string;
  total_action_items: number | null;
  completed_action_items: number | null;
  completion_percentage: number | null;
  avg_closure_days: number | null;
  total_risks: number | null;
  open_risks: number | null;
  closed_risks: number | null;
  total_decisions: number | null;
  avg_decision_turnaround_days: number | null;
}

export function decodeMilestone(value: unknown): MilestoneRow {
  const { row, id, project_id } = keyedRow('milestones', value, ['id', 'project_id']);
  return {
    id,
    project_id,
    name: textOr(row, 'name', ''),
    ...readColumns(row, text, ['description', 'planned_date', 'actual_date', 'notes', 'completed_at']),
    status: textOr(row, 'status', 'pending'),
    depends_on: typeof row.depends_on === 'string' && row.depends_on ? [row.depends_on] : textList(row, 'depends_on'),
    estimated_duration: num(row, 'estimated_duration'),
  };
}

export function decodeAlertRow(value: unknown): AlertRow {
  const { row, item_id } = keyedRow('project_alerts', value, ['item_id']);
  return {
    alert_type: textOr(row, 'alert_type', ''),
    item_id,
    is_dismissed: flag(row, 'is_dismissed'),
  };
}

/** Names from a list of texts or of {name} objects. */
function names(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((v) =>
      typeof v === 'string' ? v : typeof v === 'object' && v !== null ? (v as { name?: unknown }).name : null,
    )
    .filter((v): v is string => typeof v === 'string' && v !== '');
}

export function decodeProjectContext(value: unknown): ProjectContextRow {
  const row = asRow('project_context', value);
  const count = (r: typeof row, c: string) => num(r, c) ?? 0;
  return {
    summary: text(row, 'summary'),
    key_stakeholders: names(row.key_stakeholders),
    active_themes: names(row.active_themes).length ? names(row.active_themes) : textList(row, 'active_themes'),
    ...readColumns(row, count, [
      'meeting_count',
      'total_decisions',
      'total_action_items',
      'total_risks',
      'open_action_items',
      'overdue_action_items',
      'blocked_action_items',
      'high_severity_risks',
      'delayed_milestones',
    ]),
    ...readColumns(row, text, ['overall_status', 'status_explanation', 'last_synced_at']),
  };
}

export function decodeMetricsSnapshot(value: unknown): MetricsSnapshotRow {
  const row = asRow('project_metrics_history', value);
  return {
    snapshot_date: textOr(row, 'snapshot_date', ''),
    ...readColumns(row, num, [
      'total_action_items',
      'completed_action_items',
      'completion_percentage',
      'avg_closure_days',
      'total_risks',
      'open_risks',
      'closed_risks',
      'total_decisions',
      'avg_decision_turnaround_days',
    ]),
  };
}
