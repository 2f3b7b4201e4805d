// Editing a milestone in its row: the name on leaving the field (a blank name
// is put back, never saved), the planned day and the status at once.
import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import type { MilestoneRow } from '../../backend';
import { MilestonesTab } from './MilestonesTab';

vi.mock('./GanttChart', () => ({ GanttChart: () => null }));

const milestone = {
  id: 'm1',
  name: 'Beta',
  status: 'pending',
  planned_date: '2027-03-01',
  actual_date: null,
  depends_on: [],
} as unknown as MilestoneRow;

it('saves a renamed milestone, a new planned day and a completed status, and never a blank name', () => {
  const onSave = vi.fn(async () => {});
  render(<MilestonesTab milestones={[milestone]} projectName="Apollo" onSave={onSave} onDelete={async () => {}} />);
  const name = screen.getByLabelText('Milestone name') as HTMLInputElement;
  fireEvent.change(name, { target: { value: '  ' } });
  fireEvent.blur(name);
  expect(onSave).not.toHaveBeenCalled();
  expect(name.value).toBe('Beta');
  fireEvent.change(name, { target: { value: 'Public beta' } });
  fireEvent.blur(name);
  fireEvent.change(screen.getByLabelText('Planned date'), { target: { value: '2027-04-15' } });
  fireEvent.change(screen.getByLabelText('Milestone status'), { target: { value: 'completed' } });
  expect(onSave.mock.calls).toEqual([
    [{ id: 'm1', name: 'Public beta' }],
    [{ id: 'm1', planned_date: '2027-04-15' }],
    [{ id: 'm1', status: 'completed', completed_at: expect.any(String) }],
  ]);
});
