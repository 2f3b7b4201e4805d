import { describe, expect, it } from 'vitest';
import { auditGovernance, ownerProductivity, projectHealth, rangeBounds, riskAnalysis } from './model';
import type { ReportActionItem, ReportData, ReportHistoryRow, ReportRisk } from './types';

const NOW = new Date(2026, 5, 15, 12, 0, 0).getTime();
const daysAgo = (n: number) => new Date(NOW - n * 86_400_000).toISOString();
const dateAgo = (n: number) => {
  const d = new Date(NOW - n * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

let seq = 0;
function item(over: Partial<ReportActionItem> = {}): ReportActionItem {
  seq += 1;
  return {
    id: `a${seq}`,
    meeting_id: 'm1',
    project_id: 'p1',
    owner: 'Ana',
    reviewed: false,
    created_at: daysAgo(10),
    task: `task ${seq}`,
    status: 'pending',
    due_date: null,
    is_recurring: false,
    updated_at: daysAgo(1),
    ...over,
  };
}
function risk(over: Partial<ReportRisk> = {}): ReportRisk {
  seq += 1;
  return {
    id: `r${seq}`,
    meeting_id: 'm1',
    project_id: 'p1',
    owner: null,
    reviewed: false,
    created_at: daysAgo(3),
    description: `risk ${seq}`,
    severity: 'medium',
    probability: null,
    mitigation: null,
    status: 'open',
    is_resolved: false,
    resolved_at: null,
    ...over,
  };
}
const completedAt = (itemId: string, at: string): ReportHistoryRow => ({
  id: `h-${itemId}`,
  item_id: itemId,
  item_type: 'action_item',
  meeting_id: 'm1',
  field_name: 'status',
  old_value: 'pending',
  new_value: 'completed',
  changed_by: null,
  changed_by_email: null,
  changed_at: at,
});
function data(over: Partial<ReportData> = {}): ReportData {
  return {
    projects: [{ id: 'p1', name: 'Alpha' }],
    meetings: [],
    actionItems: [],
    risks: [],
    decisions: [],
    history: [],
    ...over,
  };
}

describe('project health', () => {
  const longClosure = item({ status: 'completed', created_at: daysAgo(40) });
  it.each([
    ['no action items: completion 100, no overdue penalty', data(), 100, 100, 'healthy'],
    [
      'two open critical risks and nothing else',
      data({ risks: [risk({ severity: 'critical' }), risk({ severity: 'critical' })] }),
      80,
      100,
      'healthy',
    ],
    [
      'a resolved critical risk costs nothing',
      data({ risks: [risk({ severity: 'critical', is_resolved: true })] }),
      100,
      100,
      'healthy',
    ],
    [
      'an average closure of 30 days costs the full 20 points',
      data({ actionItems: [longClosure], history: [completedAt(longClosure.id, daysAgo(10))] }),
      80,
      100,
      'healthy',
    ],
    [
      'half overdue, half completed: 100 - 15 - 12.5 rounds to 73',
      data({ actionItems: [item({ status: 'completed' }), item({ due_date: dateAgo(2) })] }),
      73,
      50,
      'healthy',
    ],
    [
      'nothing done, everything overdue, a high risk: 100 - 30 - 25 - 5',
      data({ actionItems: [item({ due_date: dateAgo(2) })], risks: [risk({ severity: 'high' })] }),
      40,
      0,
      'at_risk',
    ],
    [
      'the score never drops below 0',
      data({ risks: Array.from({ length: 12 }, () => risk({ severity: 'critical' })) }),
      0,
      100,
      'critical',
    ],
  ])('%s', (_name, input, score, completion, status) => {
    const [row] = projectHealth(input, NOW).projects;
    expect(row).toMatchObject({ score, completionRate: completion, status });
  });

  it('sums the overall score and the projects per status', () => {
    const report = projectHealth(
      data({
        projects: [
          { id: 'p1', name: 'Alpha' },
          { id: 'p2', name: 'Beta' },
        ],
        risks: Array.from({ length: 7 }, () => risk({ project_id: 'p2', severity: 'critical' })),
      }),
      NOW,
    );
    expect(report.projects.map((p) => p.score)).toEqual([100, 30]);
    expect(report).toMatchObject({ averageScore: 65, counts: { healthy: 1, at_risk: 0, critical: 1 } });
  });
});

describe('owner productivity', () => {
  it('groups by owner, counts statuses, overdue and rates', () => {
    const done = item({ owner: 'Ana', status: 'completed', created_at: daysAgo(5), due_date: dateAgo(1) });
    const late = item({ owner: 'Ana', status: 'completed', created_at: daysAgo(5), due_date: dateAgo(4) });
    const rows = ownerProductivity(
      data({
        actionItems: [
          done,
          late,
          item({ owner: 'Ana', status: 'cancelled' }),
          item({ owner: 'Ana', status: 'blocked', due_date: dateAgo(1) }),
          item({ owner: null, status: 'in_progress' }),
          item({ owner: 'Ana', project_id: 'someone-elses' }),
          item({ owner: 'Ana', created_at: daysAgo(400) }),
        ],
        history: [completedAt(done.id, daysAgo(2)), completedAt(late.id, daysAgo(2))],
      }),
      { range: { kind: '30d' } },
      NOW,
    );
    expect(rows).toEqual([
      {
        owner: 'Ana',
        assigned: 4,
        completed: 2,
        inProgress: 0,
        pending: 0,
        blocked: 1,
        cancelled: 1,
        overdue: 1,
        completionRate: 67,
        avgDaysToCompletion: 3,
        onTimeRate: 50,
      },
      expect.objectContaining({ owner: 'Unassigned', assigned: 1, completionRate: 0, onTimeRate: null }),
    ]);
  });

  it.each([
    ['a due date but no completion time: no on-time rate', { due_date: dateAgo(1) }, false, null],
    ['no due dates: 100 %', { due_date: null }, false, 100],
    ['completed before its due date', { due_date: dateAgo(0) }, true, 100],
  ])('%s', (_name, over, withHistory, onTimeRate) => {
    const done = item({ status: 'completed', ...over });
    const rows = ownerProductivity(
      data({ actionItems: [done], history: withHistory ? [completedAt(done.id, daysAgo(1))] : [] }),
      { range: { kind: 'all' } },
      NOW,
    );
    expect(rows[0]?.onTimeRate).toBe(onTimeRate);
  });

  it('counts a completion before creation as 0 days and filters by project and owner', () => {
    const early = item({ owner: 'Bo', status: 'completed', created_at: daysAgo(1) });
    const input = data({
      projects: [
        { id: 'p1', name: 'Alpha' },
        { id: 'p2', name: 'Beta' },
      ],
      actionItems: [early, item({ owner: 'Bo', project_id: 'p2' }), item({ owner: 'Cy' })],
      history: [completedAt(early.id, daysAgo(3))],
    });
    const rows = ownerProductivity(input, { range: { kind: 'all' }, projectIds: ['p1'], owners: ['Bo'] }, NOW);
    expect(rows).toEqual([expect.objectContaining({ owner: 'Bo', assigned: 1, avgDaysToCompletion: 0 })]);
  });

  it('takes a custom range from the start of its first day to the end of its last', () => {
    const bounds = rangeBounds({ kind: 'custom', from: '2026-06-01', to: '2026-06-02' }, NOW);
    expect(new Date(bounds.start!).toString()).toBe(new Date(2026, 5, 1).toString());
    expect(new Date(bounds.end!).getHours()).toBe(23);
    const rows = ownerProductivity(
      data({
        actionItems: [
          item({ created_at: new Date(2026, 5, 2, 22).toISOString() }),
          item({ created_at: new Date(2026, 5, 3, 0, 1).toISOString() }),
        ],
      }),
      { range: { kind: 'custom', from: '2026-06-01', to: '2026-06-02' } },
      NOW,
    );
    expect(rows[0]?.assigned).toBe(1);
  });
});

describe('risk analysis', () => {
  it('counts classes, severities, ageing, owners and the high-impact list', () => {
    const report = riskAnalysis(
      data({
        risks: [
          risk({ severity: null as unknown as string, created_at: daysAgo(2) }),
          risk({ severity: 'critical', created_at: daysAgo(20), owner: 'Ana' }),
          risk({ severity: 'high', mitigation: 'Plan B', created_at: daysAgo(40) }),
          risk({ severity: 'low', is_resolved: true, created_at: daysAgo(10), resolved_at: daysAgo(6) }),
          risk({ severity: 'weird' }),
          risk({ project_id: 'foreign', severity: 'critical' }),
        ],
      }),
      NOW,
    );
    expect(report.totals).toEqual({ all: 5, open: 3, mitigated: 1, resolved: 1 });
    expect(report.bySeverity).toEqual([
      { label: 'critical', count: 1 },
      { label: 'high', count: 1 },
      { label: 'medium', count: 1 },
      { label: 'low', count: 1 },
    ]);
    expect(report.byStatus).toEqual([
      { label: 'Open', count: 3 },
      { label: 'Mitigated', count: 1 },
      { label: 'Resolved', count: 1 },
    ]);
    expect(report.byOwner).toEqual([
      { label: 'Unassigned', count: 3 },
      { label: 'Ana', count: 1 },
    ]);
    expect(report.ageing.map((a) => a.count)).toEqual([2, 1, 1]);
    expect(report.highImpactUnmitigated.map((r) => r.severity)).toEqual(['critical']);
    expect(report.avgResolutionDays).toBeCloseTo(4);
  });

  it('hides empty classes and has no resolution time without resolved risks', () => {
    const report = riskAnalysis(data({ risks: [risk({ severity: 'high' })] }), NOW);
    expect(report.bySeverity).toEqual([{ label: 'high', count: 1 }]);
    expect(report.byStatus).toEqual([{ label: 'Open', count: 1 }]);
    expect(report.avgResolutionDays).toBeNull();
  });
});

describe('audit and governance', () => {
  it('keeps meetings of the chosen project and range with their items and changes', () => {
    const meeting = (id: string, project: string, date: string) => ({
      id,
      project_id: project,
      title: id,
      meeting_date: date,
      meeting_type: null,
      status: 'confirmed',
      source: 'audio',
      created_at: daysAgo(100),
      hasMinutes: true,
      attendees: [],
    });
    const closed = item({ meeting_id: 'm1', status: 'completed', created_at: daysAgo(9), updated_at: daysAgo(4) });
    const report = auditGovernance(
      data({
        projects: [
          { id: 'p1', name: 'Alpha' },
          { id: 'p2', name: 'Beta' },
        ],
        meetings: [meeting('m1', 'p1', dateAgo(3)), meeting('m2', 'p1', dateAgo(200)), meeting('m3', 'p2', dateAgo(1))],
        actionItems: [closed, item({ meeting_id: 'm1', due_date: dateAgo(1) }), item({ meeting_id: 'm2' })],
        risks: [risk({ meeting_id: 'm1', severity: 'critical', is_resolved: true, resolved_at: daysAgo(1) })],
        history: [completedAt(closed.id, daysAgo(4))],
      }),
      { projectId: 'p1', range: { kind: '30d' } },
      NOW,
    );
    expect(report.meetings.map((m) => m.id)).toEqual(['m1']);
    expect(report.summary).toEqual({
      meetings: 1,
      decisions: 0,
      actionItems: 2,
      completed: 1,
      overdue: 1,
      avgDaysToClose: 5,
      risks: 1,
      resolved: 1,
      highOrCritical: 1,
      changes: 1,
    });
    expect(report.risks[0]?.daysOpen).toBe(2);
  });
});
