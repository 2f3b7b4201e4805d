// Bulk edits in a register: the selected items change together, a selection
// holding a reviewed item asks first and then clears every selected item's
// review, and changing the filters clears the selection.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { bulkTexts, type RegisterKind } from './registers';
import { RegisterTab, type RegisterItem } from './RegisterTab';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const item = (id: string, reviewed = false): RegisterItem => ({
  id,
  text: `Task ${id}`,
  owner: null,
  status: 'pending',
  due_date: null,
  reviewed,
  meetingId: 'm1',
  meetingTitle: 'Kick-off',
});

function renderTab(
  items: RegisterItem[],
  onExport: (...args: unknown[]) => void = () => undefined,
  kind: RegisterKind = 'action_items',
) {
  const onEdit = vi.fn().mockResolvedValue(undefined);
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter>
        <RegisterTab
          kind={kind}
          projectId="p"
          items={items}
          emptyTitle=""
          emptyText=""
          onEdit={onEdit}
          onExport={onExport}
        />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return onEdit;
}

const select = (...ids: string[]) => {
  for (const id of ids) fireEvent.click(screen.getByLabelText(`Select Task ${id}`));
};

describe('register bulk edits', () => {
  it('sets the status of the selected items at once', () => {
    const onEdit = renderTab([item('a'), item('b'), item('c')]);
    select('a', 'c');
    fireEvent.change(screen.getByLabelText('Set status'), { target: { value: 'completed' } });
    expect(onEdit).toHaveBeenCalledWith(['a', 'c'], { status: 'completed' }, false, 'status');
  });

  it('asks before a bulk change that includes a reviewed item, then clears the review of all three', async () => {
    const onEdit = renderTab([item('a'), item('b', true), item('c')]);
    fireEvent.click(screen.getByText('Reviewed'));
    select('a', 'b', 'c');
    fireEvent.change(screen.getByLabelText('Set status'), { target: { value: 'blocked' } });
    expect(onEdit).not.toHaveBeenCalled();
    expect(screen.getByText('Edit Reviewed Item')).toBeTruthy();
    fireEvent.click(screen.getByText('Yes, update'));
    await waitFor(() => expect(onEdit).toHaveBeenCalledWith(['a', 'b', 'c'], { status: 'blocked' }, true, 'status'));
  });

  it("a reviewed item's called-off edit shows its stored owner again", () => {
    const onEdit = renderTab([item('a', true)]);
    fireEvent.click(screen.getByText('Reviewed'));
    const owner = screen.getByLabelText<HTMLInputElement>('Owner');
    fireEvent.change(owner, { target: { value: 'Ana' } });
    fireEvent.blur(owner);
    fireEvent.click(screen.getByText('Cancel'));
    expect(screen.getByLabelText<HTMLInputElement>('Owner').value).toBe('');
    expect(onEdit).not.toHaveBeenCalled();
  });

  it('clears the selection when the filters change', () => {
    renderTab([item('a'), item('b')]);
    select('a');
    expect(screen.getByRole('toolbar', { name: 'Bulk edit' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Search'), { target: { value: 'Task' } });
    expect(screen.queryByRole('toolbar', { name: 'Bulk edit' })).toBeNull();
  });

  it.each([
    ['action_items', 'status', 'Updated 3 items', "Couldn't update the action items"],
    ['action_items', 'owner', 'Reassigned 3 items', "Couldn't update the action items"],
    ['action_items', 'due_date', 'Updated due date for 3 items', "Couldn't update the action items"],
    ['decisions', 'owner', 'Reassigned 3 decisions', "Couldn't update the decisions"],
    ['risks', 'owner', 'Reassigned 3 risks', "Couldn't update the risks"],
  ] as const)('%s %s says "%s"', (kind, field, success, failure) =>
    expect(bulkTexts(kind, field, 3)).toEqual({ success, failure }),
  );

  it('exports the items the filters show, in the order shown', () => {
    const onExport = vi.fn();
    renderTab([{ ...item('a'), text: 'Ship it' }, item('b'), { ...item('c'), text: 'Ship later' }], onExport);
    fireEvent.change(screen.getByLabelText('Search'), { target: { value: 'ship' } });
    fireEvent.change(screen.getByLabelText('Export'), { target: { value: 'shown-csv' } });
    expect(onExport).toHaveBeenCalledWith(expect.objectContaining({ scope: 'shown', format: 'csv' }), ['a', 'c']);
  });

  it('filters by meeting and owner, groups what is shown under its meetings, and clears the selection', () => {
    const onExport = vi.fn();
    renderTab(
      [
        { ...item('a'), owner: 'Ana' },
        { ...item('b'), owner: 'Bo', meetingId: 'm2', meetingTitle: 'Sync' },
        { ...item('c'), owner: 'Ana', meetingId: 'm2', meetingTitle: 'Sync' },
        { ...item('d'), owner: 'Ana', meetingId: 'm2', meetingTitle: 'Sync', reviewed: true },
      ],
      onExport,
    );
    select('a');
    fireEvent.change(screen.getByLabelText('Filter by owner'), { target: { value: 'Ana' } });
    expect(screen.queryByRole('toolbar', { name: 'Bulk edit' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Filter by meeting'), { target: { value: 'm2' } });
    expect(screen.getAllByTestId('register-item').map((r) => r.textContent)).toEqual([
      expect.stringContaining('Task c'),
      expect.stringContaining('Task d'),
    ]);
    fireEvent.change(screen.getByLabelText('Filter by meeting'), { target: { value: '' } });
    fireEvent.click(screen.getByLabelText('Group by meeting'));
    const groups = screen.getAllByRole('region');
    expect(groups.map((g) => [g.getAttribute('aria-label'), within(g).getAllByTestId('register-item').length])).toEqual(
      [
        ['Kick-off', 1],
        ['Sync', 1],
        ['Sync', 1],
      ],
    );
    fireEvent.change(screen.getByLabelText('Export'), { target: { value: 'shown-word' } });
    expect(onExport).toHaveBeenCalledWith(expect.objectContaining({ scope: 'shown', format: 'word' }), ['a', 'c', 'd']);
  });

  it.each<[RegisterKind, string, string, Record<string, unknown>]>([
    ['action_items', 'Due date', '2027-01-15', { due_date: '2027-01-15' }],
    ['action_items', 'Status', 'cancelled', { status: 'cancelled' }],
    ['risks', 'Severity', 'critical', { severity: 'critical' }],
  ])('a %s item saves its %s at once', (kind, label, value, values) => {
    const onEdit = renderTab([item('a')], undefined, kind);
    fireEvent.change(screen.getByLabelText(label), { target: { value } });
    expect(onEdit).toHaveBeenCalledWith(['a'], values, false);
  });

  it.each<[RegisterKind, string, string, Record<string, unknown> | string]>([
    ['decisions', 'Approver', ' Dana ', { approver: 'Dana' }],
    ['risks', 'Mitigation', 'Second vendor', { mitigation: 'Second vendor' }],
    ['risks', 'Owner', '', 'unchanged'],
    ['decisions', 'Approver', 'x'.repeat(201), 'Must be less than 200 characters'],
    ['risks', 'Mitigation', 'x'.repeat(501), 'Must be less than 500 characters'],
  ])(
    'a %s item saves its %s on leaving the field, only when changed and within its limit',
    (kind, label, value, saved) => {
      const onEdit = renderTab([item('a')], undefined, kind);
      const field = screen.getByLabelText(label);
      fireEvent.change(field, { target: { value } });
      fireEvent.blur(field);
      if (typeof saved === 'object') expect(onEdit).toHaveBeenCalledWith(['a'], saved, false);
      else expect(onEdit).not.toHaveBeenCalled();
      if (saved.toString().startsWith('Must')) expect(toast.error).toHaveBeenCalledWith(saved);
    },
  );
});
