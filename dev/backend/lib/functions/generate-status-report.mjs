// @ts-check
// "generate-status-report": {projectId, reportPeriodDays, reportType} → the
// status report document, also stored in project_reports.content
// (historySaved tells whether that worked). Canned from the project's counts.
import { refreshContext } from './sync-project-context.mjs';
import { answer, failure, ownProject } from './support.mjs';

const LABELS = { weekly: 'Weekly', monthly: 'Monthly', custom: 'Custom' };
const STATUS_LABELS = { on_track: 'On Track', at_risk: 'At Risk', off_track: 'Off Track' };

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function generateStatusReport(ctx) {
  const { projectId, reportPeriodDays = 7, reportType = 'weekly' } = ctx.input ?? {};
  if (!(reportType in LABELS)) return failure(400, 'reportType must be weekly, monthly or custom');
  if (!Number.isInteger(reportPeriodDays) || reportPeriodDays < 1 || reportPeriodDays > 365) return failure(400, 'reportPeriodDays must be 1 to 365');
  const project = await ownProject(ctx, projectId);
  if (!project) return failure(404, 'Project not found');
  const c = await refreshContext(ctx, projectId);
  const to = new Date(ctx.nowMs());
  const from = new Date(to.getTime() - reportPeriodDays * 86400000);
  const recent = await ctx.db.as(ctx.caller, (tx) => tx.query(
    'select count(*)::int as n from public.meetings where project_id = $1 and meeting_date >= $2', [projectId, from.toISOString()]));
  const status = /** @type {'on_track' | 'at_risk' | 'off_track'} */ (c.overall_status);
  const report = {
    generatedAt: to.toISOString(), projectName: project.name, projectDescription: project.description ?? undefined,
    reportType, reportTypeLabel: LABELS[/** @type {keyof typeof LABELS} */ (reportType)],
    reportPeriod: { from: from.toISOString(), to: to.toISOString(), days: reportPeriodDays },
    progressSinceLastReport: null,
    executiveSummary: `${project.name}: ${c.meeting_count} meetings, ${c.open_action_items} open action items.`,
    statusIndicator: status, statusLabel: STATUS_LABELS[status], statusExplanation: c.status_explanation,
    keyDecisions: [], stakeholderDecisionsRequired: null, topActionItems: [], openRisks: [], highlights: [],
    stats: {
      totalMeetings: c.meeting_count, meetingsThisPeriod: /** @type {any} */ (recent.rows[0]).n, decisionsThisPeriod: 0,
      totalDecisions: c.total_decisions, actionItemsCompleted: c.total_action_items - c.open_action_items, actionItemsOpen: c.open_action_items,
      actionItemsOverdue: c.overdue_action_items, actionItemsBlocked: c.blocked_action_items, risksResolved: 0, risksOpen: c.total_risks,
      risksCritical: 0, risksHigh: c.high_severity_risks,
    },
    milestones: { total: 0, completed: 0, delayed: c.delayed_milestones, upcoming: [], delayedItems: [] },
    stakeholders: [], themes: [],
  };
  let historySaved = true;
  try {
    await ctx.db.asService((tx) => tx.query(`insert into public.project_reports (project_id, user_id, report_type, period_start, period_end, content)
      values ($1, $2, $3, $4, $5, $6)`, [projectId, ctx.caller.userId, reportType, from.toISOString(), to.toISOString(), JSON.stringify(report)]));
  } catch {
    historySaved = false;
  }
  return answer(200, { ...report, historySaved });
}
