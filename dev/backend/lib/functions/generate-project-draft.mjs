// @ts-check
// "generate-project-draft": {projectId, draftType} → {draftId, draftType,
// createdAt, draft, meetings}. The draft cites the project's newest meetings
// (up to 10) and is stored in project_drafts.
import { answer, failure, ownProject } from './support.mjs';

export const DRAFT_TYPES = {
  prd: 'Product requirements (PRD)', user_stories: 'User stories', feedback_digest: 'Feedback digest',
  stakeholder_update: 'Stakeholder update', meeting_brief: 'Agenda for the next meeting',
};

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function generateProjectDraft(ctx) {
  const { projectId, draftType } = ctx.input ?? {};
  if (!(draftType in DRAFT_TYPES)) return failure(400, `draftType must be one of ${Object.keys(DRAFT_TYPES).join(', ')}`);
  const project = await ownProject(ctx, projectId);
  if (!project) return failure(404, 'Project not found');
  const all = await ctx.db.as(ctx.caller, (tx) => tx.query(`select m.id, m.title, m.meeting_date, d.summary from public.meetings m
    left join public.mom_documents d on d.meeting_id = m.id where m.project_id = $1 order by m.meeting_date desc`, [projectId]));
  const rows = /** @type {any[]} */ (all.rows);
  const used = rows.slice(0, 10);
  const draft = {
    title: `${DRAFT_TYPES[/** @type {keyof typeof DRAFT_TYPES} */ (draftType)]}: ${project.name}`,
    sections: used.length ? [{ heading: 'From the meetings', items: used.map((m) => ({
      text: m.summary || `Discussed in ${m.title || 'a meeting'}`, citations: [{ meeting_id: m.id }] })) }] : [],
    open_questions: used.length ? [] : [{ text: 'Which meetings should this draft draw on?', why: 'The project has no meetings yet.' }],
    coverage: { meetings_used: used.length, meetings_reviewed: rows.length },
  };
  const r = await ctx.db.asService((tx) => tx.query(`insert into public.project_drafts (project_id, user_id, draft_type, content, meeting_ids)
    values ($1, $2, $3, $4, $5) returning id, created_at`, [projectId, ctx.caller.userId, draftType, JSON.stringify(draft), used.map((m) => m.id)]));
  const row = /** @type {any} */ (r.rows[0]);
  return answer(200, {
    draftId: row.id, draftType, createdAt: new Date(row.created_at).toISOString(), draft,
    meetings: used.map((m) => ({ id: m.id, title: m.title, date: new Date(m.meeting_date).toISOString() })),
  });
}
