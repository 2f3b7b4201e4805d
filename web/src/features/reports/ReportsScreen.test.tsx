// The reports page over rows handed in: its four tabs, an export through
// the exporter it was given, and the owners' report narrowed to one owner.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { csvCell, reportCsv, type ReportExporter } from './exporters';
import { ownerProductivityDocument } from './exportRows';
import { ReportsScreen } from './ReportsScreen';
import type { ReportData } from './types';

vi.mock('../../backend', async (original) => ({
  ...(await original<typeof import('../../backend')>()),
  useBackendUserId: () => 'user-1',
}));

const item = (id: string, owner: string | null) => ({
  id,
  meeting_id: 'm1',
  project_id: 'p1',
  owner,
  reviewed: false,
  created_at: new Date().toISOString(),
  task: 'Ship',
  status: 'pending',
  due_date: null,
  is_recurring: false,
  updated_at: new Date().toISOString(),
});

const data: ReportData = {
  projects: [{ id: 'p1', name: 'Alpha' }],
  meetings: [],
  actionItems: [item('a1', 'Ana')],
  risks: [],
  decisions: [],
  history: [],
};

describe('the reports page', () => {
  it('shows the four reports and exports the open one', async () => {
    const exported: string[] = [];
    const exporter: ReportExporter = {
      formats: () => ['csv'],
      export: async (document) => {
        exported.push(reportCsv(document));
        return 'owner-productivity.csv';
      },
    };
    const client = new QueryClient();
    render(
      <QueryClientProvider client={client}>
        <ReportsScreen exporter={exporter} load={async () => data} />
      </QueryClientProvider>,
    );
    expect(await screen.findByRole('cell', { name: 'Ana' })).toBeTruthy();
    for (const tab of ['Owner Productivity', 'Project Health', 'Risk Analysis', 'Audit & Governance']) {
      expect(screen.getByRole('tab', { name: tab })).toBeTruthy();
    }
    fireEvent.keyDown(screen.getByRole('button', { name: 'Export' }), { key: 'Enter' });
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Export as CSV' }));
    await waitFor(() => expect(exported).toHaveLength(1));
    expect(exported[0]!.split('\n')[1]).toBe('Ana,1,0,0,1,0,0,0,0,-,-');
  });

  it('narrows the owners report to the chosen owner', async () => {
    const rows = { ...data, actionItems: [item('a1', 'Ana'), item('a2', 'Ben'), item('a3', null)] };
    render(
      <QueryClientProvider client={new QueryClient()}>
        <ReportsScreen load={async () => rows} />
      </QueryClientProvider>,
    );
    const picker = await screen.findByLabelText('Owner');
    expect([...(picker as HTMLSelectElement).options].map((o) => o.text)).toEqual([
      'All owners',
      'Ana',
      'Ben',
      'Unassigned',
    ]);
    fireEvent.change(picker, { target: { value: 'Ben' } });
    await waitFor(() => expect(screen.queryByRole('cell', { name: 'Ana' })).toBeNull());
    expect(screen.getByRole('cell', { name: 'Ben' })).toBeTruthy();
    expect(screen.queryByRole('cell', { name: 'Unassigned' })).toBeNull();
  });
});

describe('report CSV cells', () => {
  it.each([
    ['=HYPERLINK(1)', `"'=HYPERLINK(1)"`],
    ['-3', '-3'],
    ['+12.5%', '+12.5%'],
    ['-', '-'],
    ['- item', `"'- item"`],
    ['Smith, J.', '"Smith, J."'],
    ['say "hi"', '"say ""hi"""'],
    [-3, '-3'],
    [null, ''],
  ])('writes %j as %s', (cell, text) => {
    expect(csvCell(cell)).toBe(text);
  });

  it('writes the owner table with its headers', () => {
    expect(reportCsv(ownerProductivityDocument([])).split('\n')[0]).toBe(
      'Owner,Total Assigned,Completed,In Progress,Pending,Blocked,Cancelled,Overdue,Completion Rate (%),Avg Completion (Days),On-Time Rate (%)',
    );
  });
});
