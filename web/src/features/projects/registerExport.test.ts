// @vitest-environment node
import { expect, it } from 'vitest';
import { registerItems, shownExportItems, type ProjectRegisters } from './registerExport';

const base = {
  reviewed: false,
  reviewed_at: null,
  reviewed_by: null,
  reviewed_in_meeting_id: null,
  reviewed_in_meeting_title: null,
  confidence: null,
  created_at: '2026-01-01T10:00:00Z',
  mom_id: 'mom',
  meeting_id: 'm1',
  meeting_title: 'Kick-off',
};
const regs: ProjectRegisters = {
  decisions: [
    {
      ...base,
      id: 'd1',
      text: 'Go',
      owner: 'Ana',
      approver: null,
      decision_date: '2026-01-02',
      impacted_area: 'cost',
      prior_decision_id: null,
    },
  ],
  actionItems: [
    { ...base, id: 'a1', task: 'First', owner: null, due_date: null, status: 'pending' },
    { ...base, id: 'a2', task: 'Second', owner: 'Bo', due_date: '2026-02-01', status: 'completed', reviewed: true },
  ],
  risks: [],
};

it('maps the whole register and the shown items of one kind, in the order shown', () => {
  expect(registerItems('action_items', regs, new Set(['a2']))).toEqual({
    kind: 'action-items',
    items: [
      {
        task: 'Second',
        owner: 'Bo',
        due_date: '2026-02-01',
        status: 'completed',
        meetingTitle: 'Kick-off',
        created_at: base.created_at,
        is_reviewed: true,
      },
    ],
  });
  expect(registerItems('decisions', regs).items).toEqual([
    {
      text: 'Go',
      owner: 'Ana',
      approver: null,
      impacted_area: 'cost',
      decision_date: '2026-01-02',
      meetingTitle: 'Kick-off',
      is_reviewed: false,
    },
  ]);
  expect(shownExportItems('action_items', regs, ['a2', 'd1', 'a1']).map((i) => i.text)).toEqual(['Second', 'First']);
});
