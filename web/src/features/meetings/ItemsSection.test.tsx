// Editing the minutes' items in place: an added item without text names what
// is missing, selects and dates save at once, text fields on leaving them
// within their limits, and a reviewed item asks before it is changed.
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ItemsSection, type EditableItem } from './ItemsSection';

type Noun = 'decision' | 'action item' | 'risk';
const base: EditableItem = {
  id: 'i1',
  text: 'Vendor may slip',
  owner: null,
  reviewed: false,
  confidence: null,
  reviewedNote: null,
};
const shapes: Record<Noun, EditableItem> = {
  decision: base,
  'action item': { ...base, status: 'pending', due_date: null },
  risk: { ...base, severity: 'medium', mitigation: null },
};

function renderSection(noun: Noun, item: EditableItem = shapes[noun]) {
  const props = {
    onSave: vi.fn(async () => {}),
    onAdd: vi.fn(async () => {}),
    onDelete: vi.fn(async () => {}),
    onMarkReviewed: vi.fn(async () => {}),
    onDraftChange: vi.fn(),
    onInvalid: vi.fn(),
  };
  render(<ItemsSection title="Items" noun={noun} items={[item]} locked={false} emptyText="" {...props} />);
  return props;
}

describe('minutes items', () => {
  it.each([
    ['decision', 'Decision text is required'],
    ['action item', 'Task description is required'],
    ['risk', 'Risk description is required'],
  ] as const)('an added %s without text says "%s"', (noun, message) => {
    const props = renderSection(noun);
    fireEvent.change(screen.getByLabelText(`New ${noun}`), { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Add'));
    expect(props.onInvalid).toHaveBeenCalledWith(message);
    expect(props.onAdd).not.toHaveBeenCalled();
  });

  it.each([
    ['action item', 'Due date', '2027-02-01', 'due_date', '2027-02-01'],
    ['action item', 'Status', 'completed', 'status', 'completed'],
    ['risk', 'Severity', 'critical', 'severity', 'critical'],
  ] as const)('a %s saves its %s at once', (noun, label, value, field, saved) => {
    const props = renderSection(noun);
    fireEvent.change(screen.getByLabelText(label), { target: { value } });
    expect(props.onSave).toHaveBeenCalledWith('i1', field, saved, false);
  });

  it('saves a mitigation on leaving the field and refuses one over 500 characters', () => {
    const props = renderSection('risk');
    const field = screen.getByLabelText('Mitigation');
    fireEvent.change(field, { target: { value: 'x'.repeat(501) } });
    fireEvent.blur(field);
    expect(props.onInvalid).toHaveBeenCalledWith('Must be less than 500 characters');
    fireEvent.change(field, { target: { value: ' Second vendor ' } });
    fireEvent.blur(field);
    expect(props.onSave).toHaveBeenCalledTimes(1);
    expect(props.onSave).toHaveBeenCalledWith('i1', 'mitigation', 'Second vendor', false);
  });

  it('a reviewed item whose edit is called off shows its stored text again and saves nothing', () => {
    const props = renderSection('decision', { ...base, reviewed: true, reviewedNote: 'Reviewed 2026-03-02' });
    const field = screen.getByLabelText<HTMLInputElement>('decision text');
    fireEvent.change(field, { target: { value: 'Vendor will slip' } });
    fireEvent.blur(field);
    fireEvent.click(screen.getByText('Cancel'));
    expect(screen.getByLabelText<HTMLInputElement>('decision text').value).toBe('Vendor may slip');
    expect(props.onSave).not.toHaveBeenCalled();
  });

  it('a reviewed item asks first and the confirmed edit says it was reviewed', () => {
    const props = renderSection('risk', { ...shapes.risk, reviewed: true, reviewedNote: 'Reviewed 2026-03-02' });
    fireEvent.change(screen.getByLabelText('Severity'), { target: { value: 'high' } });
    expect(props.onSave).not.toHaveBeenCalled();
    expect(screen.getByText('Edit Reviewed Item')).toBeTruthy();
    fireEvent.click(screen.getByText('Yes, update'));
    expect(props.onSave).toHaveBeenCalledWith('i1', 'severity', 'high', true);
  });
});
