// A project's own records: milestones, dismissed alerts, the backend-written
// context and metrics snapshots, and the project row's deletion.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { localWrites } from './localWrites';
import { decodeList } from './rows/read';
import {
  decodeAlertRow,
  decodeMetricsSnapshot,
  decodeMilestone,
  decodeProjectContext,
  type AlertRow,
  type MetricsSnapshotRow,
  type MilestoneRow,
  type ProjectContextRow,
} from './rows/projectItems';

type Db = Pick<SupabaseClient, 'from'>;

export async function listMilestones(projectId: string, db: Db = supabase): Promise<MilestoneRow[]> {
  const { data, error } = await db.from('milestones').select('*').eq('project_id', projectId).order('planned_date');
  if (error) throw error;
  return decodeList('milestones', decodeMilestone)(data);
}

export async function saveMilestone(values: Record<string, unknown> & { id?: string }, db: Db = supabase) {
  const { id, ...rest } = values;
  const { error } = id
    ? await db.from('milestones').update(rest).eq('id', id)
    : await db.from('milestones').insert(rest);
  if (error) throw error;
}

export async function deleteMilestone(id: string, db: Db = supabase) {
  const { error } = await db.from('milestones').delete().eq('id', id);
  if (error) throw error;
}

export async function listAlertRows(projectId: string, db: Db = supabase): Promise<AlertRow[]> {
  const { data, error } = await db
    .from('project_alerts')
    .select('alert_type, item_id, is_dismissed')
    .eq('project_id', projectId);
  if (error) throw error;
  return decodeList('project_alerts', decodeAlertRow)(data);
}

/** Upserts the dismissed alert on (project, item, type); when that fails, updates the existing row. */
export async function dismissAlert(
  values: Record<string, unknown> & { project_id: string; item_id: string; alert_type: string },
  db: Db = supabase,
) {
  const row = { ...values, is_dismissed: true };
  const upsert = await db.from('project_alerts').upsert(row, { onConflict: 'project_id,item_id,alert_type' });
  if (!upsert.error) return;
  const { error } = await db
    .from('project_alerts')
    .update({ is_dismissed: true, dismissed_by: values.dismissed_by })
    .eq('project_id', values.project_id)
    .eq('item_id', values.item_id)
    .eq('alert_type', values.alert_type);
  if (error) throw error;
}

export async function getProjectContext(projectId: string, db: Db = supabase): Promise<ProjectContextRow | null> {
  const { data, error } = await db.from('project_context').select('*').eq('project_id', projectId).maybeSingle();
  if (error) throw error;
  return data === null ? null : decodeProjectContext(data);
}

export async function listMetricsSnapshots(projectId: string, db: Db = supabase): Promise<MetricsSnapshotRow[]> {
  const { data, error } = await db
    .from('project_metrics_history')
    .select('*')
    .eq('project_id', projectId)
    .order('snapshot_date', { ascending: false })
    .limit(60);
  if (error) throw error;
  return decodeList('project_metrics_history', decodeMetricsSnapshot)(data);
}

export async function listProjectMeetingIds(projectId: string, db: Db = supabase): Promise<string[]> {
  const { data, error } = await db.from('meetings').select('id').eq('project_id', projectId);
  if (error) throw error;
  return (Array.isArray(data) ? data : []).map((r) => String((r as { id: unknown }).id));
}

export async function deleteProjectRow(projectId: string, db: Db = supabase): Promise<void> {
  localWrites.note('projects', projectId);
  const { error } = await db.from('projects').delete().eq('id', projectId);
  if (error) throw error;
}
