// The summary with its copies: tabs in creation order, the active copy shown
// with its stale notice, switching back to the original, and a copy's edit.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MinutesRow, VariantRow } from '../../backend';
import { SummarySection } from './SummarySection';
import type { useSummaryCopies } from './useSummaryCopies';
import { variantTabLabels } from './variants';

vi.mock('../../backend', async (load) => ({
  ...(await load<typeof import('../../backend')>()),
  signedMeetingFileUrl: async () => 'http://127.0.0.1/recap.mp3',
}));

const none = { level: null, percentage: null };
const minutes: MinutesRow = {
  id: 'mom-1',
  meeting_id: 'm1',
  summary: 'The original summary.',
  attendees: [],
  agenda: [],
  version: 2,
  is_reviewed: true,
  confidence: { summary: none, attendees: none, decisions: none, action_items: none, risks: none, discussions: none },
  recap_script: null,
  recap_audio_path: null,
  recap_status: null,
  recap_error: null,
  recap_duration_seconds: null,
  recap_word_count: null,
  recap_generated_at: null,
};
const copy = (over: Partial<VariantRow>): VariantRow => ({
  id: 'v1',
  parent_type: 'mom_summary',
  parent_id: 'mom-1',
  variant_type: 'translated',
  content: 'Die Zusammenfassung.',
  target_language: 'de',
  source_language: 'auto',
  tone: null,
  source_hash: 'not-the-hash-of-the-summary',
  is_active: false,
  processing_state: 'completed',
  created_at: '2026-01-01T10:00:00Z',
  ...over,
});

function setup(variants: VariantRow[]) {
  const copies = {
    variants,
    labels: variantTabLabels(variants),
    active: variants.find((v) => v.is_active) ?? null,
    applying: false,
    apply: vi.fn(),
    select: vi.fn(async () => {}),
    save: vi.fn(async () => true),
    remove: vi.fn(async () => {}),
  } satisfies ReturnType<typeof useSummaryCopies>;
  render(
    <SummarySection
      minutes={minutes}
      reviewed
      generating={false}
      draft={null}
      onDraftChange={() => {}}
      onSave={() => {}}
      onAskRegenerate={() => {}}
      onRecapMade={async () => {}}
      copies={copies}
    />,
  );
  return copies;
}

describe('SummarySection with copies', () => {
  it('shows the active copy under its tab, flags an outdated copy, and goes back to the original', async () => {
    const copies = setup([
      copy({
        id: 'v2',
        variant_type: 'refined',
        target_language: null,
        created_at: '2026-01-02T10:00:00Z',
        is_active: true,
      }),
      copy({}),
    ]);
    expect(screen.getAllByRole('tab').map((t) => [t.textContent, t.getAttribute('aria-selected')])).toEqual([
      ['Original', 'false'],
      ['German', 'false'],
      ['Refined', 'true'],
    ]);
    expect(screen.queryByText('The original summary.')).toBeNull();
    await waitFor(() =>
      expect(
        screen.getByText(
          'The original was edited after this refined version was made, so it may not match. Apply Output Options again for an up-to-date copy.',
        ),
      ).toBeTruthy(),
    );
    fireEvent.click(screen.getByRole('tab', { name: 'Original' }));
    expect(copies.select).toHaveBeenCalledWith(null);
  });

  it('edits the shown copy even after the minutes are reviewed', () => {
    const copies = setup([copy({ is_active: true })]);
    fireEvent.click(screen.getByText('Edit'));
    fireEvent.change(screen.getByLabelText('Copy text'), { target: { value: 'Neu.' } });
    fireEvent.click(screen.getByText('Save'));
    expect(copies.save).toHaveBeenCalledWith('v1', 'Neu.');
  });
});
