// A project's generated documents: status reports (`project_reports`, made by
// "generate-status-report") and drafts (`project_drafts`, made by
// "generate-project-draft"), with the titles and dates of the meetings a
// draft may cite; and one register item's change history (`item_history`).
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { invokeEdgeFunction } from './edgeFunctions';
import { decodeProjectDraft, type DraftType, type ProjectDraftRow } from './rows/drafts';
import { decodeList, keyedRow, text, textOr } from './rows/read';
import { decodeReportHistoryRow, type ReportHistoryRow } from './rows/reports';
import { decodeStatusReport, type StatusReport } from './rows/statusReport';

type Db = Pick<SupabaseClient, 'from'>;
type Functions = Pick<SupabaseClient, 'functions'>;

export interface StoredStatusReport {
  id: string;
  report_type: string;
  period_end: string;
  report: StatusReport;
}

function decodeStoredReport(value: unknown): StoredStatusReport {
  const { row, id } = keyedRow('project_reports', value, ['id']);
  const content = typeof row.content === 'object' && row.content !== null ? row.content : {};
  return {
    id,
    report_type: textOr(row, 'report_type', 'custom'),
    period_end: textOr(row, 'period_end', ''),
    report: decodeStatusReport(content),
  };
}

/** The newest 20 by period end. */
export async function listStatusReports(projectId: string, db: Db = supabase): Promise<StoredStatusReport[]> {
  const { data, error } = await db
    .from('project_reports')
    .select('id, project_id, report_type, period_end, content')
    .eq('project_id', projectId)
    .order('period_end', { ascending: false })
    .limit(20);
  if (error) throw error;
  return decodeList('project_reports', decodeStoredReport)(data);
}

export async function deleteStatusReport(id: string, db: Db = supabase) {
  const { error } = await db.from('project_reports').delete().eq('id', id);
  if (error) throw error;
}

/** A 30-day custom report, as the overview asks for it. */
export async function generateStatusReport(projectId: string, fn: Functions = supabase): Promise<StatusReport> {
  const body = { projectId, reportPeriodDays: 30, reportType: 'custom' };
  const answer = await invokeEdgeFunction('generate-status-report', body, undefined, fn);
  return decodeStatusReport(answer);
}

export async function listProjectDrafts(projectId: string, db: Db = supabase): Promise<ProjectDraftRow[]> {
  const { data, error } = await db
    .from('project_drafts')
    .select('id, draft_type, content, meeting_ids, created_at')
    .eq('project_id', projectId)
    .order('created_at', { ascending: false });
  if (error) throw error;
  return decodeList('project_drafts', decodeProjectDraft)(data);
}

export async function deleteProjectDraft(id: string, db: Db = supabase) {
  const { error } = await db.from('project_drafts').delete().eq('id', id);
  if (error) throw error;
}

export async function generateProjectDraft(projectId: string, draftType: DraftType, fn: Functions = supabase) {
  await invokeEdgeFunction('generate-project-draft', { projectId, draftType }, undefined, fn);
}

export interface CitedMeeting {
  id: string;
  title: string;
  meeting_date: string;
}

/** The meetings among `ids` that still exist (a missing one was deleted). */
export async function listCitedMeetings(ids: readonly string[], db: Db = supabase): Promise<CitedMeeting[]> {
  if (ids.length === 0) return [];
  const { data, error } = await db
    .from('meetings')
    .select('id, title, meeting_date')
    .in('id', [...ids]);
  if (error) throw error;
  return decodeList('meetings', (value) => {
    const { row, id } = keyedRow('meetings', value, ['id']);
    return { id, title: textOr(row, 'title', ''), meeting_date: text(row, 'meeting_date') ?? '' };
  })(data);
}

export type HistoryItemType = 'action_item' | 'decision' | 'risk';

/** One item's change history, newest first. */
export async function listItemHistory(
  itemId: string,
  itemType: HistoryItemType,
  db: Db = supabase,
): Promise<ReportHistoryRow[]> {
  const { data, error } = await db
    .from('item_history')
    .select(
      'id, item_id, item_type, meeting_id, field_name, old_value, new_value, changed_by, changed_by_email, changed_at',
    )
    .eq('item_id', itemId)
    .eq('item_type', itemType)
    .order('changed_at', { ascending: false });
  if (error) throw error;
  return decodeList('item_history', decodeReportHistoryRow)(data);
}
