// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SegmentRow, SpeakerRow, VariantRow } from '../../backend';
import { parseSummaryBlocks, stripSegmentMarkers } from './answerText';
import { itemTextError, parseAttendees, transcriptError, summaryError, ownerError } from './limits';
import {
  itemStatusOptions,
  processingElapsed,
  progressSteps,
  sectionConfidenceBadge,
  temporaryCountdown,
} from './meetingState';
import { formatTalkTime, speakerAnalytics } from './speakerAnalytics';
import { sha256Hex, staleVariantNotice, variantTabLabels } from './variants';

describe('stripSegmentMarkers', () => {
  it.each([
    ['…left the format open [SEG-8].', '…left the format open.'],
    ['Ana agreed [SEG-8, SEG-9] to ship.', 'Ana agreed to ship.'],
    ['Budget (SEG-8; SEG-10) was cut.', 'Budget was cut.'],
    ['See [SEG-8 and 9] and [seg-3 & SEG-4]!', 'See and!'],
    ['Bare SEG-12 marker , here', 'Bare marker, here'],
    ['two   blanks\tand tab  \nnext line', 'two blanks and tab\nnext line'],
    ['(the SEG-2)', '(the)'],
    ['No markers at all.', 'No markers at all.'],
  ])('%j → %j', (input, expected) => {
    expect(stripSegmentMarkers(input)).toBe(expected);
  });
});

describe('parseSummaryBlocks', () => {
  it('splits paragraphs, bullet and numbered lists, and bold spans', () => {
    const text = 'Intro line\r\nsecond **bold** line\r\n\r\n- one\n* two\n• __three__\n1. first\n2) second\nAfter';
    expect(parseSummaryBlocks(text)).toEqual([
      {
        kind: 'paragraph',
        lines: [
          [{ text: 'Intro line', bold: false }],
          [
            { text: 'second ', bold: false },
            { text: 'bold', bold: true },
            { text: ' line', bold: false },
          ],
        ],
      },
      {
        kind: 'bullets',
        items: [[{ text: 'one', bold: false }], [{ text: 'two', bold: false }], [{ text: 'three', bold: true }]],
      },
      { kind: 'numbered', items: [[{ text: 'first', bold: false }], [{ text: 'second', bold: false }]] },
      { kind: 'paragraph', lines: [[{ text: 'After', bold: false }]] },
    ]);
  });

  it.each([
    ['markup stays text', '<img src=x onerror=alert(1)>', [[{ text: '<img src=x onerror=alert(1)>', bold: false }]]],
    ['a dash without a blank is text', '-5 degrees', [[{ text: '-5 degrees', bold: false }]]],
  ])('%s', (_name, input, lines) => {
    expect(parseSummaryBlocks(input)).toEqual([{ kind: 'paragraph', lines }]);
  });

  it('a blank line ends a list, so the next item starts a new one', () => {
    expect(parseSummaryBlocks('- a\n\n- b').map((b) => b.kind)).toEqual(['bullets', 'bullets']);
  });
});

const speaker = (id: string, order: number, extra: Partial<SpeakerRow> = {}): SpeakerRow => ({
  id,
  speaker_label: `Speaker ${order + 1}`,
  display_name: null,
  speaker_order: order,
  color: null,
  speaking_time_seconds: 0,
  turn_count: 0,
  is_user_labeled: false,
  ...extra,
});
const seg = (n: number, who: string, start: number | null, end: number | null, words = 5): SegmentRow => ({
  id: `s${n}`,
  meeting_speaker_id: who,
  segment_text: '',
  start_seconds: start,
  end_seconds: end,
  sequence_order: n,
  word_count: words,
});

describe('speakerAnalytics', () => {
  it('counts talk time, turns, interruptions under 0.5 s between different speakers and the average gap', () => {
    const a = speakerAnalytics(
      [speaker('a', 0, { display_name: 'Ana', color: '#f00' }), speaker('b', 1)],
      [seg(3, 'a', 10.2, 12, 4), seg(1, 'a', 0, 4), seg(2, 'b', 4.3, 10), seg(4, 'a', 12, 13)],
    );
    expect(a.durationSeconds).toBe(13);
    expect(a.totalTurns).toBe(4);
    // gaps: 0.3 (a→b, interruption), 0.2 (b→a, interruption), 0 (a→a, same speaker)
    expect(a.interruptions).toBe(2);
    expect(a.averageGapSeconds).toBe(0.2);
    expect(a.speakers).toEqual([
      {
        speakerId: 'a',
        name: 'Ana',
        color: '#f00',
        talkSeconds: 6.8,
        talkRatio: 52,
        turns: 3,
        averageTurnSeconds: 2.3,
        longestTurnSeconds: 4,
        words: 14,
      },
      expect.objectContaining({ name: 'Speaker 2', color: '#6B7280', talkSeconds: 5.7, talkRatio: 44, turns: 1 }),
    ]);
  });

  it('falls back to the stored totals when no segment has times', () => {
    const a = speakerAnalytics(
      [
        speaker('a', 0, { speaking_time_seconds: 30, turn_count: 3 }),
        speaker('b', 1, { speaking_time_seconds: 10, turn_count: 1 }),
      ],
      [seg(1, 'a', null, null)],
    );
    expect(a.durationSeconds).toBe(40);
    expect(a.speakers.map((s) => [s.talkSeconds, s.turns, s.talkRatio])).toEqual([
      [30, 3, 75],
      [10, 1, 25],
    ]);
  });

  it.each([
    [59.4, '59s'],
    [60, '1:00'],
    [125, '2:05'],
  ])('formats %d s as %s', (s, text) => expect(formatTalkTime(s)).toBe(text));
});

const variant = (id: string, type: string, target: string | null, created: string, source: string | null = null) =>
  ({ id, variant_type: type, target_language: target, source_language: source, created_at: created }) as VariantRow;

describe('variant labels and staleness', () => {
  it('names copies by language, orders by creation then id, numbers repeats', () => {
    const labels = variantTabLabels([
      variant('z', 'translated', 'es', '2026-01-02'),
      variant('b', 'translated', 'es', '2026-01-01'),
      variant('a', 'translated', 'es', '2026-01-01'),
      variant('c', 'translated', null, '2026-01-03'),
      variant('d', 'refined', 'en', '2026-01-04'),
      variant('e', 'refined', 'de', '2026-01-05'),
      variant('f', 'translated', 'xx', '2026-01-06'),
    ]);
    expect(Object.fromEntries(labels)).toEqual({
      a: 'Spanish',
      b: 'Spanish (2)',
      z: 'Spanish (3)',
      c: 'Translated',
      d: 'Refined',
      e: 'Refined · German',
      f: 'XX',
    });
  });

  it('flags a copy whose recorded hash differs from the current source, never one without a hash', async () => {
    const hash = await sha256Hex('Naïve summary');
    expect(await staleVariantNotice({ variant_type: 'translated', source_hash: hash }, 'Naïve summary')).toBeNull();
    expect(await staleVariantNotice({ variant_type: 'translated', source_hash: hash }, 'Edited summary')).toBe(
      'The original was edited after this translation was made, so it may not match. Apply Output Options again for an up-to-date copy.',
    );
    expect(await staleVariantNotice({ variant_type: 'refined', source_hash: hash }, 'Edited')).toContain(
      'after this refined version was made',
    );
    expect(await staleVariantNotice({ variant_type: 'translated', source_hash: null }, 'Edited')).toBeNull();
  });

  it('hashes UTF-8 as the backend does', async () => {
    expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  });
});

describe('input limits', () => {
  it.each([
    ['item text', itemTextError, '   ', 'This field is required'],
    ['item text', itemTextError, 'x'.repeat(500), null],
    ['item text', itemTextError, 'x'.repeat(501), 'Must be less than 500 characters'],
    ['owner', ownerError, 'o'.repeat(201), 'Must be less than 200 characters'],
    ['transcript', transcriptError, '', 'Transcript content is required'],
    ['transcript', transcriptError, 't'.repeat(500_001), 'Transcript is too long'],
    ['summary', summaryError, 's'.repeat(10_001), 'Summary is too long'],
  ])('%s: %#', (_name, check, value, expected) => {
    expect(check(value)).toBe(expected);
  });

  it.each([
    ['Ana\n\n  Ben  \n', ['Ana', 'Ben'], null],
    [`${'N'.repeat(201)}`, ['N'.repeat(201)], `Attendee name too long: "${'N'.repeat(20)}..."`],
    [Array.from({ length: 101 }, (_, i) => `P${i}`).join('\n'), expect.any(Array), 'Too many attendees (maximum 100)'],
  ])('attendees %#', (text, names, error) => {
    expect(parseAttendees(text)).toEqual({ names, error });
  });
});

describe('meeting state', () => {
  it.each([
    [{ transcript: '', hasMinutes: false, itemCount: 0, reviewed: false }, 'Transcript'],
    [{ transcript: 'hi', hasMinutes: false, itemCount: 0, reviewed: false }, 'Generate Minutes'],
    [{ transcript: 'hi', hasMinutes: true, itemCount: 0, reviewed: false }, 'Review & Edit'],
    [{ transcript: 'hi', hasMinutes: true, itemCount: 2, reviewed: false }, 'Confirm'],
    [{ transcript: 'hi', hasMinutes: true, itemCount: 2, reviewed: true }, null],
  ] as const)('progress %# is at %s', (state, current) => {
    expect(progressSteps(state).current).toBe(current);
  });

  it.each([
    [45_000, 0, '45s'],
    [7 * 60_000 + 5_000, 7, '7m 5s'],
    [3_600_000 + 120_000, 62, '1h 2m'],
  ])('processing for %i ms reads %i minutes, %s', (ms, minutes, text) => {
    expect(processingElapsed(new Date(0).toISOString(), ms)).toEqual({ minutes, text });
  });

  it.each([
    [null, 'Deleting soon'],
    [-1, 'Deleting soon'],
    [59 * 60_000 + 1, 'Deleted in 60 min'],
    [61 * 60_000, 'Deleted in 1 h'],
    [23 * 3_600_000 + 1, 'Deleted in 23 h'],
  ])('a temporary meeting expiring in %s ms: %s', (ms, text) => {
    const now = 1_000_000_000_000;
    expect(temporaryCountdown(ms === null ? null : new Date(now + ms).toISOString(), now)).toBe(text);
  });

  it('keeps an unknown action-item status as its own option', () => {
    expect(itemStatusOptions('blocked').at(-1)).toEqual(['blocked', 'Blocked']);
    expect(itemStatusOptions('on_hold').at(-1)).toEqual(['on_hold', 'on_hold']);
    expect(itemStatusOptions('pending')).toHaveLength(4);
  });

  it.each([
    ['high', null, 'High confidence (85%)'],
    ['low', 41, 'Low confidence (41%)'],
    [null, 50, null],
  ] as const)('section confidence %s %s', (level, pct, text) => {
    expect(sectionConfidenceBadge(level, pct)).toBe(text);
  });
});
