// Bulk edits in a register: the selected items change together, a selection
// holding a reviewed item asks first and then clears every selected item's
// review, and changing the filters clears the selection.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { bulkTexts } from './registers';
import { RegisterTab, type RegisterItem } from './RegisterTab';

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

function renderTab(items: RegisterItem[], onExport: (...args: unknown[]) => void = () => undefined) {
  const onEdit = vi.fn().mockResolvedValue(undefined);
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter>
        <RegisterTab
          kind="action_items"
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
});
