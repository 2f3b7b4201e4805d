// The overview's pieces from the records: the brief names the last kept
// meeting with its minutes' summary, agenda and decisions, the context's
// stakeholders and themes show, and the milestone summary counts.
import { render, screen, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import type { DecisionRow, MeetingRow, MilestoneRow, ProjectContextRow } from '../../backend';
import { lastMeetingOf, overallStatusLabel } from './overview';
import { OverviewTab } from './OverviewTab';

const minutesOf = vi.hoisted(() => vi.fn());
vi.mock('../../backend', async (original) => ({
  ...(await original<typeof import('../../backend')>()),
  getMinutes: minutesOf,
}));

const meeting = (id: string, date: string | null, is_temporary = false) =>
  ({ id, title: `Meeting ${id}`, meeting_date: date, is_temporary }) as MeetingRow;
const decision = (id: string, meeting_id: string, approver: string | null) =>
  ({ id, text: `Decision ${id}`, owner: 'Ana', approver, meeting_id }) as DecisionRow & { meeting_id: string };
const context: ProjectContextRow = {
  summary: 'On course for the launch.',
  key_stakeholders: ['Ana Pérez', 'Bo Lindqvist'],
  active_themes: ['Pricing', 'Hiring'],
  meeting_count: 4,
  total_decisions: 6,
  total_action_items: 9,
  total_risks: 2,
  open_action_items: 5,
  overdue_action_items: 1,
  blocked_action_items: 0,
  high_severity_risks: 1,
  delayed_milestones: 0,
  overall_status: 'at_risk',
  status_explanation: 'One vendor is late.',
  last_synced_at: null,
};

describe('project overview', () => {
  it.each([
    ['the latest date wins over list order', [meeting('a', '2026-01-02'), meeting('b', '2026-03-01')], 'b'],
    ['a temporary meeting never counts', [meeting('a', '2026-01-02'), meeting('t', '2026-05-01', true)], 'a'],
    ['an undated meeting loses to a dated one', [meeting('u', null), meeting('a', '2026-01-02')], 'a'],
    ['only temporary meetings: none', [meeting('t', '2026-05-01', true)], null],
  ])('last meeting: %s', (_name, meetings, expected) => expect(lastMeetingOf(meetings)?.id ?? null).toBe(expected));

  it.each([
    ['on_track', 'On track'],
    ['off_track', 'Off track'],
    ['paused', 'paused'],
    [null, null],
  ])('overall status %s reads %s', (status, label) => expect(overallStatusLabel(status)).toBe(label));

  it("briefs the last meeting's minutes and decisions, and shows the context's names and the milestones", async () => {
    minutesOf.mockResolvedValue({ summary: 'We agreed on **pricing**.', agenda: ['Pricing', 'Hiring plan'] });
    const milestones = [
      { id: 'm1', name: 'Beta', status: 'completed', planned_date: '2020-01-01' },
      { id: 'm2', name: 'Launch', status: 'pending', planned_date: '2999-01-01' },
      { id: 'm3', name: 'Audit', status: 'delayed', planned_date: '2020-02-01' },
    ] as MilestoneRow[];
    render(
      <QueryClientProvider client={new QueryClient()}>
        <OverviewTab
          context={context}
          lastMeeting={meeting('last', '2026-03-01')}
          decisions={[decision('d1', 'last', null), decision('d2', 'last', 'Cy'), decision('d3', 'older', null)]}
          actionItems={[]}
          risks={[]}
          snapshots={[]}
          milestones={milestones}
          onSync={() => undefined}
          syncing={false}
        />
      </QueryClientProvider>,
    );
    expect(minutesOf).toHaveBeenCalledWith('last');
    const brief = screen.getByRole('region', { name: 'Before the next meeting' });
    expect(await within(brief).findByText('pricing')).toBeTruthy();
    expect(within(brief).getByText('Hiring plan')).toBeTruthy();
    const decisions = within(brief).getByRole('list', { name: "Last meeting's decisions" });
    expect(
      within(decisions)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(['Decision d1 · Owner: Ana · No approver recorded', 'Decision d2 · Owner: Ana · Approver: Cy']);
    expect(screen.getByTestId('overall-status').textContent).toBe('At risk');
    const names = (label: string) =>
      within(screen.getByRole('list', { name: label }))
        .getAllByRole('listitem')
        .map((li) => li.textContent);
    expect(names('Key stakeholders')).toEqual(['Ana Pérez', 'Bo Lindqvist']);
    expect(names('Active themes')).toEqual(['Pricing', 'Hiring']);
    expect(screen.getByTestId('milestone-progress').textContent).toBe(
      '1/3 completed (33%) · 1 upcoming · 0 at risk · 1 delayed',
    );
    expect(screen.getByText('Launch')).toBeTruthy();
  });
});
