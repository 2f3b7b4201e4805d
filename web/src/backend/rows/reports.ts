// Rows the reports page reads: projects, meetings, and the minutes items
// with their meeting and project lifted onto each row, and the item history.
// Restore-style decoders: a missing id is a RowError, anything else a default.
import { asRow, flag, key, text, textOr, type Row } from './read';

export interface ReportProject {
  id: string;
  name: string;
}

export interface ReportMeeting {
  id: string;
  project_id: string;
  title: string;
  meeting_date: string | null;
  meeting_type: string | null;
  status: string;
  source: string | null;
  created_at: string;
  hasMinutes: boolean;
  attendees: string[];
}

/** Fields every minutes item carries once joined to its meeting. */
interface MinutesItem {
  id: string;
  meeting_id: string;
  project_id: string;
  owner: string | null;
  reviewed: boolean;
  created_at: string;
}

export interface ReportActionItem extends MinutesItem {
  task: string;
  status: string;
  due_date: string | null;
  is_recurring: boolean;
  updated_at: string;
}

export interface ReportRisk extends MinutesItem {
  description: string;
  severity: string | null;
  probability: string | null;
  mitigation: string | null;
  status: string;
  is_resolved: boolean;
  resolved_at: string | null;
}

export interface ReportDecision extends MinutesItem {
  text: string;
  decision_date: string | null;
  approver: string | null;
  impacted_area: string | null;
}

export interface ReportHistoryRow {
  id: string;
  item_id: string;
  item_type: string;
  meeting_id: string | null;
  field_name: string;
  old_value: string | null;
  new_value: string | null;
  changed_by: string | null;
  changed_by_email: string | null;
  changed_at: string;
}

export interface ReportData {
  projects: ReportProject[];
  meetings: ReportMeeting[];
  actionItems: ReportActionItem[];
  risks: ReportRisk[];
  decisions: ReportDecision[];
  history: ReportHistoryRow[];
}

const itemBase = (table: string, row: Row) => ({
  id: key(table, row, 'id'),
  meeting_id: key(table, row, 'meeting_id'),
  project_id: key(table, row, 'project_id'),
  owner: text(row, 'owner'),
  reviewed: flag(row, 'reviewed'),
  created_at: textOr(row, 'created_at', ''),
});

export function decodeReportProject(value: unknown): ReportProject {
  const row = asRow('projects', value);
  return { id: key('projects', row, 'id'), name: textOr(row, 'name', '') };
}

export function decodeReportMeeting(value: unknown): ReportMeeting {
  const row = asRow('meetings', value);
  // The minutes embed as an object (a unique foreign key) or null.
  const minutes =
    row.mom_documents && typeof row.mom_documents === 'object' ? asRow('mom_documents', row.mom_documents) : null;
  const attendees = minutes
    ? (Array.isArray(minutes.attendees) ? minutes.attendees : []).flatMap((a: unknown) => {
        if (typeof a === 'string') return [a];
        const name = a && typeof a === 'object' ? (a as Row).name : null;
        return typeof name === 'string' ? [name] : [];
      })
    : [];
  return {
    id: key('meetings', row, 'id'),
    project_id: key('meetings', row, 'project_id'),
    title: textOr(row, 'title', ''),
    meeting_date: text(row, 'meeting_date'),
    meeting_type: text(row, 'meeting_type'),
    status: textOr(row, 'status', 'draft'),
    source: text(row, 'source'),
    created_at: textOr(row, 'created_at', ''),
    hasMinutes: minutes !== null,
    attendees,
  };
}

export function decodeReportActionItem(value: unknown): ReportActionItem {
  const row = asRow('action_items', value);
  return {
    ...itemBase('action_items', row),
    task: textOr(row, 'task', ''),
    status: textOr(row, 'status', 'pending'),
    due_date: text(row, 'due_date'),
    is_recurring: flag(row, 'is_recurring'),
    updated_at: textOr(row, 'updated_at', ''),
  };
}

export function decodeReportRisk(value: unknown): ReportRisk {
  const row = asRow('risks', value);
  return {
    ...itemBase('risks', row),
    description: textOr(row, 'description', ''),
    severity: text(row, 'severity'),
    probability: text(row, 'probability'),
    mitigation: text(row, 'mitigation'),
    status: textOr(row, 'status', 'open'),
    is_resolved: flag(row, 'is_resolved'),
    resolved_at: text(row, 'resolved_at'),
  };
}

export function decodeReportDecision(value: unknown): ReportDecision {
  const row = asRow('decisions', value);
  return {
    ...itemBase('decisions', row),
    text: textOr(row, 'text', ''),
    decision_date: text(row, 'decision_date'),
    approver: text(row, 'approver'),
    impacted_area: text(row, 'impacted_area'),
  };
}

export function decodeReportHistoryRow(value: unknown): ReportHistoryRow {
  const row = asRow('item_history', value);
  return {
    id: key('item_history', row, 'id'),
    item_id: key('item_history', row, 'item_id'),
    item_type: textOr(row, 'item_type', ''),
    meeting_id: text(row, 'meeting_id'),
    field_name: textOr(row, 'field_name', ''),
    old_value: text(row, 'old_value'),
    new_value: text(row, 'new_value'),
    changed_by: text(row, 'changed_by'),
    changed_by_email: text(row, 'changed_by_email'),
    changed_at: textOr(row, 'changed_at', ''),
  };
}
