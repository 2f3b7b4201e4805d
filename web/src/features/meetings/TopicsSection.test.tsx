// The discussion topics' in-place edits: the outcome saves at once, the text
// fields only when left changed; a new topic needs its text and starts open.
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { TopicRow } from '../../backend';
import { TopicsSection } from './TopicsSection';

const topic: TopicRow = {
  id: 't1',
  mom_id: 'mom-1',
  topic: 'Pricing',
  summary: 'Two tiers',
  participants: ['Ana'],
  outcome: 'open',
  confidence: 85,
};

function setup(locked = false) {
  const props = {
    topics: [topic],
    locked,
    onAdd: vi.fn(async () => true),
    onSave: vi.fn(async () => {}),
    onDelete: vi.fn(async () => {}),
    onInvalid: vi.fn(),
  };
  render(<TopicsSection {...props} />);
  return props;
}

describe('TopicsSection', () => {
  it('saves the outcome on change and the text fields on leaving them, only when changed', () => {
    const props = setup();
    fireEvent.change(screen.getAllByLabelText('Outcome')[0]!, { target: { value: 'resolved' } });
    const title = screen.getByLabelText('Topic');
    fireEvent.blur(title);
    fireEvent.change(title, { target: { value: '  Pricing v2 ' } });
    fireEvent.blur(title);
    const summary = screen.getByLabelText('Topic summary');
    fireEvent.change(summary, { target: { value: '' } });
    fireEvent.blur(summary);
    expect(props.onSave.mock.calls).toEqual([
      ['t1', 'outcome', 'resolved'],
      ['t1', 'topic', 'Pricing v2'],
      ['t1', 'summary', null],
    ]);
    expect(screen.getByTitle('AI confidence: Explicitly stated').textContent).toBe('85%');
  });

  it('refuses an empty topic text and adds a new topic as open with its summary', () => {
    const props = setup();
    fireEvent.change(screen.getByLabelText('Topic'), { target: { value: ' ' } });
    fireEvent.blur(screen.getByLabelText('Topic'));
    fireEvent.click(screen.getByText('Add topic'));
    expect(props.onInvalid.mock.calls).toEqual([['This field is required'], ['This field is required']]);
    fireEvent.change(screen.getByLabelText('New topic'), { target: { value: ' Hiring ' } });
    fireEvent.change(screen.getByLabelText('New topic summary'), { target: { value: 'Two roles' } });
    fireEvent.click(screen.getByText('Add topic'));
    expect(props.onAdd).toHaveBeenCalledWith({ topic: 'Hiring', summary: 'Two roles', outcome: 'open' });
    expect(props.onSave).not.toHaveBeenCalled();
  });

  it('offers no edits once the minutes are reviewed', () => {
    setup(true);
    expect(screen.getByLabelText('Topic')).toHaveProperty('disabled', true);
    expect(screen.queryByText('Add topic')).toBeNull();
    expect(screen.queryByText('Delete')).toBeNull();
  });
});
