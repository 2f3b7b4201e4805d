// @ts-check
// "project-chat": a question about a project → {answer, citations}. Canned:
// names the project's newest meetings and their minutes' summaries.
import { answer, failure, ownProject } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function projectChat(ctx) {
  const { projectId, question } = ctx.input ?? {};
  if (typeof question !== 'string' || !question.trim()) return failure(400, 'A question is required');
  const project = await ownProject(ctx, projectId);
  if (!project) return failure(404, 'Project not found');
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query(`select m.id, m.title, d.summary from public.meetings m
    left join public.mom_documents d on d.meeting_id = m.id where m.project_id = $1 order by m.meeting_date desc limit 3`, [projectId]));
  const rows = /** @type {any[]} */ (r.rows);
  const text = rows.length
    ? `About "${question.trim()}" in ${project.name}: ${rows.map((m) => `${m.title || 'Untitled meeting'}${m.summary ? ` — ${m.summary}` : ''}`).join('; ')}.`
    : `${project.name} has no meetings yet.`;
  return answer(200, { answer: text, citations: rows.map((m) => ({ meetingId: m.id, title: m.title })) });
}
