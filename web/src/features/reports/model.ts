// The four cross-project reports, computed on the page from rows already
// read: owner productivity, project health, risk analysis, and the audit
// trail. Pure functions of the rows and "now"; nothing here reads or writes.
import type {
  ReportActionItem,
  ReportData,
  ReportDecision,
  ReportHistoryRow,
  ReportMeeting,
  ReportRisk,
  TimeRange,
} from './types';

const DAY_MS = 86_400_000;
export const UNASSIGNED = 'Unassigned';

// ---------------------------------------------------------------- helpers

/** Milliseconds of a timestamp or calendar date; a calendar date is its local midnight. */
function ms(value: string | null | undefined): number | null {
  if (!value) return null;
  const dateOnly = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  const t = dateOnly
    ? new Date(Number(dateOnly[1]), Number(dateOnly[2]) - 1, Number(dateOnly[3])).getTime()
    : Date.parse(value);
  return Number.isFinite(t) ? t : null;
}

function startOfLocalDay(t: number): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

function endOfLocalDay(t: number): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 23, 59, 59, 999).getTime();
}

const percent = (part: number, whole: number) => (whole > 0 ? Math.round((part / whole) * 100) : 0);
const mean = (values: number[]) => (values.length ? values.reduce((a, b) => a + b, 0) / values.length : null);
const wholeDays = (from: number, to: number) => Math.floor((to - from) / DAY_MS);

/** The bounds of a range in milliseconds: from the start of its first day to the end of its last. */
export function rangeBounds(range: TimeRange, now: number): { start: number | null; end: number | null } {
  const back = (days: number) => ({ start: startOfLocalDay(now - days * DAY_MS), end: endOfLocalDay(now) });
  switch (range.kind) {
    case '7d':
      return back(7);
    case '30d':
      return back(30);
    case '90d':
      return back(90);
    case 'year':
      return { start: new Date(new Date(now).getFullYear(), 0, 1).getTime(), end: endOfLocalDay(now) };
    case 'all':
      return { start: null, end: null };
    case 'custom': {
      const from = ms(range.from ?? null);
      const to = ms(range.to ?? null);
      return { start: from === null ? null : startOfLocalDay(from), end: to === null ? null : endOfLocalDay(to) };
    }
  }
}

function inRange(value: string | null, bounds: { start: number | null; end: number | null }): boolean {
  if (bounds.start === null && bounds.end === null) return true;
  const t = ms(value);
  if (t === null) return false;
  return (bounds.start === null || t >= bounds.start) && (bounds.end === null || t <= bounds.end);
}

const isOpenItem = (status: string) => status !== 'completed' && status !== 'cancelled';

/** Overdue: not completed or cancelled, with a due date before now. */
function isOverdue(item: ReportActionItem, now: number): boolean {
  const due = ms(item.due_date);
  return isOpenItem(item.status) && due !== null && due < now;
}

/** When each action item became completed (its latest such change), from the item history. */
export function completionTimes(history: readonly ReportHistoryRow[]): Map<string, number> {
  const times = new Map<string, number>();
  for (const row of history) {
    if (row.item_type !== 'action_item' || row.field_name !== 'status' || row.new_value !== 'completed') continue;
    const t = ms(row.changed_at);
    if (t === null) continue;
    const known = times.get(row.item_id);
    if (known === undefined || t > known) times.set(row.item_id, t);
  }
  return times;
}

function ownProjectIds(data: ReportData): Set<string> {
  return new Set(data.projects.map((p) => p.id));
}

// ------------------------------------------------------ owner productivity

export interface OwnerProductivityFilter {
  range: TimeRange;
  projectIds?: readonly string[];
  owners?: readonly string[];
}

export interface OwnerProductivityRow {
  owner: string;
  assigned: number;
  completed: number;
  inProgress: number;
  pending: number;
  blocked: number;
  cancelled: number;
  overdue: number;
  completionRate: number;
  avgDaysToCompletion: number | null;
  onTimeRate: number | null;
}

/** The owners of the action items in the user's projects ("Unassigned" for none), by name. */
export function actionItemOwners(data: ReportData): string[] {
  const own = ownProjectIds(data);
  const owners = new Set<string>();
  for (const item of data.actionItems) if (own.has(item.project_id)) owners.add(item.owner?.trim() || UNASSIGNED);
  return [...owners].sort((a, b) => a.localeCompare(b));
}

export function ownerProductivity(
  data: ReportData,
  filter: OwnerProductivityFilter,
  now: number,
): OwnerProductivityRow[] {
  const own = ownProjectIds(data);
  const chosenProjects = filter.projectIds?.length ? new Set(filter.projectIds) : null;
  const chosenOwners = filter.owners?.length ? new Set(filter.owners) : null;
  const bounds = rangeBounds(filter.range, now);
  const completedAt = completionTimes(data.history);

  const byOwner = new Map<string, ReportActionItem[]>();
  for (const item of data.actionItems) {
    if (!own.has(item.project_id) || (chosenProjects && !chosenProjects.has(item.project_id))) continue;
    if (!inRange(item.created_at, bounds)) continue;
    const owner = item.owner?.trim() || UNASSIGNED;
    if (chosenOwners && !chosenOwners.has(owner)) continue;
    const list = byOwner.get(owner) ?? [];
    list.push(item);
    byOwner.set(owner, list);
  }

  const rows: OwnerProductivityRow[] = [];
  for (const [owner, items] of byOwner) {
    const count = (status: string) => items.filter((i) => i.status === status).length;
    const completed = items.filter((i) => i.status === 'completed');
    const cancelled = count('cancelled');
    const days: number[] = [];
    let measurable = 0;
    let onTime = 0;
    for (const item of completed) {
      const done = completedAt.get(item.id);
      const created = ms(item.created_at);
      if (done !== undefined && created !== null) days.push(Math.max(0, wholeDays(created, done)));
      const due = ms(item.due_date);
      if (due === null) {
        measurable += 1;
        onTime += 1;
      } else if (done !== undefined) {
        measurable += 1;
        // Due dates are calendar days: completing any time on the due day is on time.
        if (done <= endOfLocalDay(due)) onTime += 1;
      }
    }
    rows.push({
      owner,
      assigned: items.length,
      completed: completed.length,
      inProgress: count('in_progress'),
      pending: count('pending'),
      blocked: count('blocked'),
      cancelled,
      overdue: items.filter((i) => isOverdue(i, now)).length,
      completionRate: percent(completed.length, items.length - cancelled),
      avgDaysToCompletion: mean(days),
      onTimeRate: measurable > 0 ? percent(onTime, measurable) : null,
    });
  }
  return rows.sort((a, b) => b.assigned - a.assigned || a.owner.localeCompare(b.owner));
}

// ----------------------------------------------------------- project health

export type HealthStatus = 'healthy' | 'at_risk' | 'critical';

export interface ProjectHealthRow {
  projectId: string;
  projectName: string;
  actionItems: number;
  completed: number;
  completionRate: number;
  overdue: number;
  avgClosureDays: number | null;
  openRisks: number;
  criticalRisks: number;
  highRisks: number;
  decisions: number;
  score: number;
  status: HealthStatus;
}

export interface ProjectHealthReport {
  projects: ProjectHealthRow[];
  averageScore: number;
  counts: Record<HealthStatus, number>;
}

export function healthStatus(score: number): HealthStatus {
  if (score >= 70) return 'healthy';
  if (score >= 40) return 'at_risk';
  return 'critical';
}

export function projectHealth(data: ReportData, now: number): ProjectHealthReport {
  const completedAt = completionTimes(data.history);
  const rows = data.projects.map((project): ProjectHealthRow => {
    const items = data.actionItems.filter((i) => i.project_id === project.id);
    const risks = data.risks.filter((r) => r.project_id === project.id && !r.is_resolved);
    const completed = items.filter((i) => i.status === 'completed');
    const overdue = items.filter((i) => isOverdue(i, now)).length;
    const closures: number[] = [];
    for (const item of completed) {
      const done = completedAt.get(item.id);
      const created = ms(item.created_at);
      if (done !== undefined && created !== null) closures.push((done - created) / DAY_MS);
    }
    const avgClosureDays = mean(closures);
    const completionRate = items.length ? (completed.length / items.length) * 100 : 100;
    const criticalRisks = risks.filter((r) => r.severity === 'critical').length;
    const highRisks = risks.filter((r) => r.severity === 'high').length;

    let score = 100 - (100 - completionRate) * 0.3;
    if (items.length) score -= (overdue / items.length) * 100 * 0.25;
    score -= criticalRisks * 10 + highRisks * 5;
    if (avgClosureDays !== null && avgClosureDays > 14) score -= Math.min((avgClosureDays - 14) * 2, 20);
    score = Math.min(100, Math.max(0, Math.round(score)));

    return {
      projectId: project.id,
      projectName: project.name,
      actionItems: items.length,
      completed: completed.length,
      completionRate: Math.round(completionRate),
      overdue,
      avgClosureDays,
      openRisks: risks.length,
      criticalRisks,
      highRisks,
      decisions: data.decisions.filter((d) => d.project_id === project.id).length,
      score,
      status: healthStatus(score),
    };
  });
  const counts: Record<HealthStatus, number> = { healthy: 0, at_risk: 0, critical: 0 };
  for (const row of rows) counts[row.status] += 1;
  const averageScore = rows.length ? Math.round(rows.reduce((sum, r) => sum + r.score, 0) / rows.length) : 0;
  return { projects: rows, averageScore, counts };
}

// ------------------------------------------------------------ risk analysis

export const SEVERITY_ORDER = ['critical', 'high', 'medium', 'low'] as const;
export type RiskStatusClass = 'Open' | 'Mitigated' | 'Resolved';

export interface CountRow {
  label: string;
  count: number;
}

export interface RiskAnalysisReport {
  totals: { all: number; open: number; mitigated: number; resolved: number };
  bySeverity: CountRow[];
  byStatus: CountRow[];
  byProject: CountRow[];
  byOwner: CountRow[];
  ageing: CountRow[];
  highImpactUnmitigated: ReportRisk[];
  avgResolutionDays: number | null;
  risks: ReportRisk[];
}

const hasMitigation = (risk: ReportRisk) => (risk.mitigation ?? '').trim() !== '';

export function riskStatusClass(risk: ReportRisk): RiskStatusClass {
  if (risk.is_resolved) return 'Resolved';
  return hasMitigation(risk) ? 'Mitigated' : 'Open';
}

function countBy(values: string[]): CountRow[] {
  const counts = new Map<string, number>();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts]
    .map(([label, count]) => ({ label, count }))
    .sort((a, b) => b.count - a.count || a.label.localeCompare(b.label));
}

const newestFirst = <T extends { created_at: string }>(rows: readonly T[]) =>
  [...rows].sort((a, b) => (ms(b.created_at) ?? 0) - (ms(a.created_at) ?? 0));

export function riskAnalysis(data: ReportData, now: number): RiskAnalysisReport {
  const own = ownProjectIds(data);
  const names = new Map(data.projects.map((p) => [p.id, p.name]));
  const risks = newestFirst(data.risks.filter((r) => own.has(r.project_id)));
  const unresolved = risks.filter((r) => !r.is_resolved);
  const classes = risks.map(riskStatusClass);

  const bySeverity = SEVERITY_ORDER.map((level) => ({
    label: level,
    count: risks.filter((r) => (r.severity ?? 'medium') === level).length,
  })).filter((row) => row.count > 0);
  const byStatus = (['Open', 'Mitigated', 'Resolved'] as const)
    .map((label) => ({ label, count: classes.filter((c) => c === label).length }))
    .filter((row) => row.count > 0);

  const ages = unresolved.map((r) => {
    const created = ms(r.created_at);
    return created === null ? 0 : wholeDays(created, now);
  });
  const ageing = [
    { label: '0-7 days', count: ages.filter((d) => d <= 7).length },
    { label: '8-30 days', count: ages.filter((d) => d > 7 && d <= 30).length },
    { label: '30+ days', count: ages.filter((d) => d > 30).length },
  ];

  const resolutionDays: number[] = [];
  for (const r of risks) {
    const created = ms(r.created_at);
    const resolved = ms(r.resolved_at);
    if (r.is_resolved && created !== null && resolved !== null) resolutionDays.push((resolved - created) / DAY_MS);
  }

  return {
    totals: {
      all: risks.length,
      open: classes.filter((c) => c === 'Open').length,
      mitigated: classes.filter((c) => c === 'Mitigated').length,
      resolved: classes.filter((c) => c === 'Resolved').length,
    },
    bySeverity,
    byStatus,
    byProject: countBy(unresolved.map((r) => names.get(r.project_id) ?? r.project_id)),
    byOwner: countBy(unresolved.map((r) => r.owner?.trim() || UNASSIGNED)),
    ageing,
    highImpactUnmitigated: unresolved
      .filter((r) => !hasMitigation(r) && (r.severity === 'critical' || r.severity === 'high'))
      .slice(0, 10),
    avgResolutionDays: mean(resolutionDays),
    risks,
  };
}

// ------------------------------------------------------- audit & governance

export interface AuditFilter {
  projectId: string | null;
  range: TimeRange;
}

export interface AuditActionItem extends ReportActionItem {
  daysToClose: number | null;
  overdue: boolean;
}

export interface AuditRisk extends ReportRisk {
  daysOpen: number | null;
}

export interface AuditReport {
  meetings: ReportMeeting[];
  decisions: ReportDecision[];
  actionItems: AuditActionItem[];
  risks: AuditRisk[];
  changes: ReportHistoryRow[];
  summary: {
    meetings: number;
    decisions: number;
    actionItems: number;
    completed: number;
    overdue: number;
    avgDaysToClose: number | null;
    risks: number;
    resolved: number;
    highOrCritical: number;
    changes: number;
  };
}

export function auditGovernance(data: ReportData, filter: AuditFilter, now: number): AuditReport {
  const own = ownProjectIds(data);
  const bounds = rangeBounds(filter.range, now);
  const meetings = data.meetings
    .filter((m) => own.has(m.project_id) && (filter.projectId === null || m.project_id === filter.projectId))
    .filter((m) => inRange(m.meeting_date ?? m.created_at, bounds))
    .sort((a, b) => (ms(b.meeting_date ?? b.created_at) ?? 0) - (ms(a.meeting_date ?? a.created_at) ?? 0));
  const inScope = new Set(meetings.map((m) => m.id));
  const scoped = <T extends { meeting_id: string }>(rows: readonly T[]) =>
    rows.filter((r) => inScope.has(r.meeting_id));

  const actionItems = scoped(data.actionItems).map((item): AuditActionItem => {
    const created = ms(item.created_at);
    const updated = ms(item.updated_at);
    const closes = item.status === 'completed' && created !== null && updated !== null;
    const due = ms(item.due_date);
    return {
      ...item,
      daysToClose: closes ? Math.max(0, wholeDays(created, updated)) : null,
      overdue: item.status !== 'completed' && due !== null && due < now,
    };
  });
  const risks = scoped(data.risks).map((risk): AuditRisk => {
    const created = ms(risk.created_at);
    const until = risk.is_resolved ? (ms(risk.resolved_at) ?? now) : now;
    return { ...risk, daysOpen: created === null ? null : Math.max(0, wholeDays(created, until)) };
  });
  const decisions = scoped(data.decisions);
  const itemIds = new Set([...actionItems, ...risks, ...decisions].map((i) => i.id));
  const changes = data.history
    .filter((h) => itemIds.has(h.item_id) || (h.meeting_id !== null && inScope.has(h.meeting_id)))
    .sort((a, b) => (ms(b.changed_at) ?? 0) - (ms(a.changed_at) ?? 0));

  const closeDays = actionItems.flatMap((i) => (i.daysToClose === null ? [] : [i.daysToClose]));
  const avg = mean(closeDays);
  return {
    meetings,
    decisions,
    actionItems,
    risks,
    changes,
    summary: {
      meetings: meetings.length,
      decisions: decisions.length,
      actionItems: actionItems.length,
      completed: actionItems.filter((i) => i.status === 'completed').length,
      overdue: actionItems.filter((i) => i.overdue).length,
      avgDaysToClose: avg === null ? null : Math.round(avg * 10) / 10,
      risks: risks.length,
      resolved: risks.filter((r) => r.is_resolved).length,
      highOrCritical: risks.filter((r) => r.severity === 'high' || r.severity === 'critical').length,
      changes: changes.length,
    },
  };
}
