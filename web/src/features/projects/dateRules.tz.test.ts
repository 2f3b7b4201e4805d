// Runs under two time zones on either side of UTC (see the vitest projects):
// "YYYY-MM-DD" days are the user's own calendar days.
import { describe, expect, it } from 'vitest';
import type { ActionItemRow, MetricsSnapshotRow, MilestoneRow } from '../../backend';
import { computeProjectAlerts, type AlertInputs } from './alerts';
import { localDateText } from '../../lib/calendarDates';
import { briefActionItems, metricsTrends, milestoneStats } from './overview';
import { matchesDue, sortActionItems } from './registers';

/** Local times at both ends of 16 December, where the UTC date differs from the local one in one zone or the other. */
const NOWS = [
  ['just after local midnight', new Date(2026, 11, 16, 0, 30)],
  ['late in the local evening', new Date(2026, 11, 16, 23, 30)],
] as const;

const day = (offset: number) => localDateText(new Date(2026, 11, 16 + offset));
const item = (id: string, due: string | null, status = 'pending', extra: Partial<ActionItemRow> = {}) =>
  ({ id, task: `Task ${id}`, owner: null, due_date: due, status, ...extra }) as ActionItemRow;
const noInputs: AlertInputs = { actionItems: [], risks: [], milestones: [], decisions: [], dismissed: [] };

describe.each(NOWS)(`date rules (TZ=${process.env.TZ ?? 'system'}), %s`, (_when, now) => {
  it('checks it really runs in the zone it names', () => {
    if (process.env.TZ) expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(process.env.TZ);
  });

  it.each([
    ['due today', 0, null],
    ['due tomorrow', 1, null],
    ['due yesterday', -1, ['warning', 'This action item is 1 day overdue (Owner: Ana)']],
    ['due 6 days ago', -6, ['warning', 'This action item is 6 days overdue (Owner: Ana)']],
    ['due 7 days ago', -7, ['critical', 'This action item is 7 days overdue (Owner: Ana)']],
  ] as const)('an action item %s', (_name, offset, expected) => {
    const alerts = computeProjectAlerts(
      { ...noInputs, actionItems: [item('a', day(offset), 'pending', { owner: 'Ana' })] },
      now,
    );
    expect(alerts.map((a) => [a.severity, a.description])).toEqual(expected ? [expected] : []);
  });

  it('a closed item is never overdue', () => {
    const items = [item('a', day(-3), 'completed'), item('b', day(-3), 'cancelled')];
    expect(computeProjectAlerts({ ...noInputs, actionItems: items }, now)).toEqual([]);
  });

  it.each([
    ['due yesterday', -1, "This milestone was due 1 day ago and hasn't been completed"],
    ['due 3 days ago', -3, "This milestone was due 3 days ago and hasn't been completed"],
    ['due today', 0, null],
  ] as const)('a pending milestone %s', (_name, offset, expected) => {
    const milestone = {
      id: 'm',
      name: 'Beta',
      status: 'pending',
      planned_date: day(offset),
      actual_date: null,
    } as MilestoneRow;
    const alerts = computeProjectAlerts({ ...noInputs, milestones: [milestone] }, now);
    expect(alerts.map((a) => a.description)).toEqual(expected ? [expected] : []);
  });

  it.each([
    ['yesterday', -1, true, false],
    ['today', 0, false, true],
    ['in 7 days', 7, false, true],
    ['in 8 days', 8, false, false],
  ] as const)('the register filter: due %s', (_name, offset, overdue, thisWeek) => {
    expect(matchesDue('overdue', day(offset), now)).toBe(overdue);
    expect(matchesDue('this_week', day(offset), now)).toBe(thisWeek);
  });

  it('orders the register: open before closed, dated before undated, overdue, then within 7 days, then by date', () => {
    const items = [
      item('closed-overdue', day(-5), 'completed'),
      item('undated', null),
      item('in-20', day(20)),
      item('in-3', day(3)),
      item('today', day(0)),
      item('overdue-2', day(-2)),
      item('overdue-9', day(-9)),
    ];
    expect(sortActionItems(items, now).map((i) => i.id)).toEqual([
      'overdue-9',
      'overdue-2',
      'today',
      'in-3',
      'in-20',
      'undated',
      'closed-overdue',
    ]);
  });

  it('the brief lists open items overdue first, today not overdue, undated last', () => {
    const items = [
      item('undated', null),
      item('later', day(4)),
      item('today', day(0)),
      item('late', day(-1)),
      item('done', day(-1), 'completed'),
    ];
    expect(briefActionItems(items, now).map((i) => i.id)).toEqual(['late', 'today', 'later', 'undated']);
  });

  it('compares the newest metrics snapshot with the newest one at least 7 days old', () => {
    const snap = (offset: number, completion: number, open: number) =>
      ({ snapshot_date: day(offset), completion_percentage: completion, open_risks: open }) as MetricsSnapshotRow;
    const { trends } = metricsTrends([snap(-6, 55, 4), snap(0, 60, 2), snap(-7, 50, 3), snap(-30, 10, 9)], now);
    expect(trends.completion_percentage).toMatchObject({ change: 10, direction: 'up', good: true });
    expect(trends.open_risks).toMatchObject({ change: -1, direction: 'down', good: true });
    expect(trends.total_decisions).toMatchObject({ value: 0, direction: 'stable', good: false });
  });

  it('milestone statistics: upcoming and next exclude past days, today counts as upcoming', () => {
    const m = (id: string, offset: number, status = 'pending') =>
      ({ id, name: id, status, planned_date: day(offset), actual_date: null }) as MilestoneRow;
    const stats = milestoneStats([m('past', -1), m('today', 0), m('soon', 5), m('done', -10, 'completed')], now);
    expect(stats).toMatchObject({ total: 4, completed: 1, pending: 3, upcoming: 2, completionRate: 25 });
    expect(stats.next?.id).toBe('today');
  });
});
