import { describe, expect, it } from 'vitest';
import type { MilestoneRow } from '../../backend';
import { ganttLayout } from './gantt';

const milestone = (id: string, values: Partial<MilestoneRow>): MilestoneRow => ({
  id,
  project_id: 'p',
  name: id,
  description: null,
  planned_date: null,
  actual_date: null,
  status: 'pending',
  notes: null,
  completed_at: null,
  depends_on: [],
  estimated_duration: null,
  ...values,
});

describe('gantt layout', () => {
  it('places bars by estimated days, dependency end or one day, and marks today', () => {
    const layout = ganttLayout(
      [
        milestone('design', { planned_date: '2026-03-11', estimated_duration: 10 }),
        milestone('build', { planned_date: '2026-03-16', depends_on: ['design'] }),
        milestone('launch', { planned_date: '2026-03-31', actual_date: '2026-03-21', status: 'completed' }),
        milestone('someday', {}),
      ],
      new Date(2026, 2, 11, 15, 0),
    )!;
    expect(layout.bars.map((b) => [b.id, b.leftPercent, b.widthPercent])).toEqual([
      ['design', 0, 50],
      ['build', 50, 25],
      ['launch', 95, 5],
    ]);
    expect(layout.todayPercent).toBe(50);
  });

  it('has no chart without a dated milestone and no today line outside the span', () => {
    expect(ganttLayout([milestone('x', {})], new Date())).toBeNull();
    expect(
      ganttLayout([milestone('x', { planned_date: '2026-01-10' })], new Date(2026, 5, 1))?.todayPercent,
    ).toBeNull();
  });
});
