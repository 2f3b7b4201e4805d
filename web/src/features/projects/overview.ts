// The project page's overview pieces computed from the records: the brief
// before the next meeting, the metrics trends, the milestone statistics and
// the review banner.
import type { ActionItemRow, DecisionRow, MeetingRow, MetricsSnapshotRow, MilestoneRow, RiskRow } from '../../backend';
import { calendarDaysBetween, daysPast, parseLocalDate } from '../../lib/calendarDates';

const OPEN_STATUSES = new Set(['pending', 'in_progress', 'blocked']);
export const BRIEF_LIMIT = 20;

/** The brief's last meeting: the latest meeting_date among the kept (not temporary) meetings. */
export function lastMeetingOf<T extends Pick<MeetingRow, 'meeting_date' | 'is_temporary'>>(
  meetings: readonly T[],
): T | null {
  let last: { meeting: T; time: number } | null = null;
  for (const meeting of meetings) {
    if (meeting.is_temporary) continue;
    const parsed = meeting.meeting_date ? Date.parse(meeting.meeting_date) : NaN;
    const time = Number.isNaN(parsed) ? -Infinity : parsed;
    if (last === null || time > last.time) last = { meeting, time };
  }
  return last?.meeting ?? null;
}

/** The decisions of one meeting's minutes, as the brief lists them. */
export function briefDecisions<T extends Pick<DecisionRow, 'text' | 'owner' | 'approver'> & { meeting_id: string }>(
  decisions: readonly T[],
  meetingId: string,
): { text: string; owner: string | null; approver: string | null }[] {
  return decisions
    .filter((d) => d.meeting_id === meetingId)
    .map((d) => ({ text: d.text, owner: d.owner, approver: d.approver?.trim() || null }));
}

const OVERALL_STATUS: Record<string, string> = { on_track: 'On track', at_risk: 'At risk', off_track: 'Off track' };
/** The project context's overall status as shown; an unknown value shows as itself. */
export const overallStatusLabel = (status: string | null) => (status ? (OVERALL_STATUS[status] ?? status) : null);

/** Open action items for the brief: overdue first, then by due date, undated last; at most 20. */
export function briefActionItems<T extends Pick<ActionItemRow, 'status' | 'due_date'>>(
  items: readonly T[],
  now: Date,
): T[] {
  const open = items.filter((i) => OPEN_STATUSES.has(i.status));
  return open
    .map((item, index) => ({ item, index, past: daysPast(item.due_date, now) }))
    .sort((a, b) => {
      const overdue = Number((b.past ?? 0) > 0) - Number((a.past ?? 0) > 0);
      if (overdue) return overdue;
      if (a.past === null || b.past === null)
        return Number(a.past === null) - Number(b.past === null) || a.index - b.index;
      return (a.item.due_date ?? '').localeCompare(b.item.due_date ?? '') || a.index - b.index;
    })
    .slice(0, BRIEF_LIMIT)
    .map(({ item }) => item);
}

/** Open critical and high risks for the brief, critical first; at most 20. */
export function briefRisks<T extends Pick<RiskRow, 'severity' | 'is_resolved'>>(risks: readonly T[]): T[] {
  const open = risks.filter((r) => !r.is_resolved && (r.severity === 'critical' || r.severity === 'high'));
  return [...open.filter((r) => r.severity === 'critical'), ...open.filter((r) => r.severity === 'high')].slice(
    0,
    BRIEF_LIMIT,
  );
}

export type MetricKey = Exclude<keyof MetricsSnapshotRow, 'snapshot_date'>;
export interface Trend {
  value: number;
  change: number;
  direction: 'up' | 'down' | 'stable';
  good: boolean;
}

/** Which way is good for each trended metric. */
const BETTER_WHEN: Partial<Record<MetricKey, 'up' | 'down'>> = {
  completion_percentage: 'up',
  avg_closure_days: 'down',
  open_risks: 'down',
  avg_decision_turnaround_days: 'down',
};

/** The newest snapshot against the newest one dated at least 7 days before today. */
export function metricsTrends(
  snapshots: readonly MetricsSnapshotRow[],
  now: Date,
): { current: MetricsSnapshotRow | null; trends: Record<MetricKey, Trend> } {
  const dated = snapshots
    .map((s) => ({ s, date: parseLocalDate(s.snapshot_date) }))
    .filter((x): x is { s: MetricsSnapshotRow; date: Date } => x.date !== null)
    .sort((a, b) => b.date.getTime() - a.date.getTime());
  const current = dated[0]?.s ?? null;
  const previous = dated.find((x) => calendarDaysBetween(x.date, now) >= 7)?.s ?? null;
  const keys: MetricKey[] = [
    'total_action_items',
    'completed_action_items',
    'completion_percentage',
    'avg_closure_days',
    'total_risks',
    'open_risks',
    'closed_risks',
    'total_decisions',
    'avg_decision_turnaround_days',
  ];
  const trends = {} as Record<MetricKey, Trend>;
  for (const key of keys) {
    const value = current?.[key] ?? 0;
    const change = value - (previous?.[key] ?? 0);
    const direction = Math.abs(change) < 0.01 ? 'stable' : change > 0 ? 'up' : 'down';
    const better = BETTER_WHEN[key];
    trends[key] = { value, change, direction, good: better !== undefined && direction === better };
  }
  return { current, trends };
}

export interface MilestoneStats {
  total: number;
  completed: number;
  pending: number;
  atRisk: number;
  delayed: number;
  upcoming: number;
  completionRate: number;
  next: MilestoneRow | null;
}

export function milestoneStats(milestones: readonly MilestoneRow[], now: Date): MilestoneStats {
  const count = (status: string) => milestones.filter((m) => m.status === status).length;
  const notPast = (m: MilestoneRow) => {
    const past = daysPast(m.planned_date, now);
    return past !== null && past <= 0;
  };
  const completed = count('completed');
  const next =
    milestones
      .filter((m) => m.status !== 'completed' && notPast(m))
      .sort((a, b) => (a.planned_date ?? '').localeCompare(b.planned_date ?? ''))[0] ?? null;
  return {
    total: milestones.length,
    completed,
    pending: count('pending'),
    atRisk: count('at_risk'),
    delayed: count('delayed'),
    upcoming: milestones.filter((m) => m.status === 'pending' && notPast(m)).length,
    completionRate: milestones.length ? Math.round((completed / milestones.length) * 100) : 0,
    next,
  };
}

/** Milestones grouped by the month of their planned day: newest month first, days ascending inside. */
export function milestonesByMonth(milestones: readonly MilestoneRow[]): { month: string; items: MilestoneRow[] }[] {
  const groups = new Map<string, MilestoneRow[]>();
  for (const m of milestones) {
    const month = m.planned_date?.slice(0, 7) ?? '';
    groups.set(month, [...(groups.get(month) ?? []), m]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => b.localeCompare(a))
    .map(([month, items]) => ({
      month,
      items: items.sort((a, b) => (a.planned_date ?? '').localeCompare(b.planned_date ?? '')),
    }));
}

export function reviewBanner(unconfirmed: number, chatOn: boolean): { title: string; description: string } | null {
  if (unconfirmed === 0) return null;
  return {
    title: unconfirmed === 1 ? '1 meeting needs review' : `${unconfirmed} meetings need review`,
    description: `${chatOn ? "Unreviewed meetings won't appear in Project Chat. " : ''}Click on a meeting to review and confirm its minutes.`,
  };
}
