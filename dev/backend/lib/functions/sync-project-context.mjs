// @ts-check
// "sync-project-context": recounts a project's items into project_context
// and links items with the same text across meetings as duplicates (item_links).
// {projectId} → {success, context}.
import { answer, failure, ownProject } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx @param {string} projectId */
export async function refreshContext(ctx, projectId) {
  return ctx.db.asService(async (tx) => {
    const c = /** @type {any} */ ((await tx.query(`
      with ms as (select id from public.meetings where project_id = $1),
           moms as (select d.id from public.mom_documents d join ms on ms.id = d.meeting_id)
      select (select count(*) from ms)::int as meeting_count,
             (select count(*) from public.decisions where mom_id in (select id from moms))::int as total_decisions,
             (select count(*) from public.action_items where mom_id in (select id from moms))::int as total_action_items,
             (select count(*) from public.action_items where mom_id in (select id from moms) and status not in ('completed', 'cancelled'))::int as open_action_items,
             (select count(*) from public.action_items where mom_id in (select id from moms) and status = 'blocked')::int as blocked_action_items,
             (select count(*) from public.action_items where mom_id in (select id from moms) and due_date < current_date and status not in ('completed', 'cancelled'))::int as overdue_action_items,
             (select count(*) from public.risks where mom_id in (select id from moms))::int as total_risks,
             (select count(*) from public.risks where mom_id in (select id from moms) and severity in ('high', 'critical') and not is_resolved)::int as high_severity_risks,
             (select count(*) from public.milestones where project_id = $1 and status = 'delayed')::int as delayed_milestones`, [projectId])).rows[0]);
    const status = c.high_severity_risks > 0 || c.overdue_action_items > 2 ? 'at_risk' : c.blocked_action_items > 3 ? 'off_track' : 'on_track';
    const row = /** @type {any} */ ((await tx.query(`insert into public.project_context as pc (project_id, meeting_count, total_decisions, total_action_items,
        total_risks, open_action_items, high_severity_risks, overdue_action_items, blocked_action_items, delayed_milestones, overall_status,
        status_explanation, status_updated_at, last_synced_at, summary)
      values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, now(), now(), $13)
      on conflict (project_id) do update set meeting_count = excluded.meeting_count, total_decisions = excluded.total_decisions,
        total_action_items = excluded.total_action_items, total_risks = excluded.total_risks, open_action_items = excluded.open_action_items,
        high_severity_risks = excluded.high_severity_risks, overdue_action_items = excluded.overdue_action_items,
        blocked_action_items = excluded.blocked_action_items, delayed_milestones = excluded.delayed_milestones,
        overall_status = excluded.overall_status, status_explanation = excluded.status_explanation,
        status_updated_at = now(), last_synced_at = now(), summary = excluded.summary
      returning *`, [projectId, c.meeting_count, c.total_decisions, c.total_action_items, c.total_risks, c.open_action_items,
      c.high_severity_risks, c.overdue_action_items, c.blocked_action_items, c.delayed_milestones, status,
      `${c.open_action_items} open action items, ${c.high_severity_risks} high-severity risks`,
      `${c.meeting_count} meetings, ${c.total_decisions} decisions`])).rows[0]);
    await tx.query(`insert into public.item_links (project_id, item_type, primary_item_id, linked_item_id, link_type, similarity_score)
      select $1, 'action_item', a.id, b.id, 'duplicate', 1.0
        from public.action_items a join public.action_items b on lower(a.task) = lower(b.task) and a.id < b.id
        join public.mom_documents da on da.id = a.mom_id join public.meetings ma on ma.id = da.meeting_id and ma.project_id = $1
        join public.mom_documents db on db.id = b.mom_id join public.meetings mb on mb.id = db.meeting_id and mb.project_id = $1
       where da.meeting_id <> db.meeting_id
         and not exists (select 1 from public.item_links l where l.primary_item_id = a.id and l.linked_item_id = b.id)`, [projectId]);
    return { ...c, overall_status: row.overall_status, status_explanation: row.status_explanation, summary: row.summary };
  });
}

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function syncProjectContext(ctx) {
  const { projectId } = ctx.input ?? {};
  if (!(await ownProject(ctx, projectId))) return failure(404, 'Project not found');
  return answer(200, { success: true, context: await refreshContext(ctx, projectId) });
}
