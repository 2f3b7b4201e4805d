import { describe, expect, it } from 'vitest';
import { describeInTimeZones } from './timeZones.testing';
import {
  downloadTranscript,
  inertLine,
  SRT_EDITED,
  SRT_NO_TIMES,
  srtTime,
  srtUnavailableReason,
  toMarkdown,
  toPlainText,
  toSrt,
  transcriptFileName,
  type TranscriptSegment,
} from './transcript';

const seg = (
  order: number,
  text: string,
  start: number | null,
  end: number | null,
  speaker: string | null = null,
): TranscriptSegment => ({
  order,
  text,
  start,
  end,
  speaker,
});

describe('SubRip', () => {
  it.each([
    [0, '00:00:00,000'],
    [7.5, '00:00:07,500'],
    [61.0004, '00:01:01,000'],
    [3599.9996, '01:00:00,000'],
    [3723.456, '01:02:03,456'],
  ])('srtTime(%d) = %s', (seconds, text) => expect(srtTime(seconds)).toBe(text));

  it('ends cues at their end, else the next start, else 3 s later', () => {
    const segments = [
      seg(2, 'second', 7.5, null, 'Ben'),
      seg(1, ' first ', 1, null, 'Ana'),
      seg(3, 'third', 9, 8),
      seg(4, 'fourth', 12, 13.25),
    ];
    expect(toSrt(segments)).toBe(
      [
        '1\n00:00:01,000 --> 00:00:07,500\nAna: first\n',
        '2\n00:00:07,500 --> 00:00:09,000\nBen: second\n',
        '3\n00:00:09,000 --> 00:00:12,000\nthird\n',
        '4\n00:00:12,000 --> 00:00:13,250\nfourth\n',
      ].join('\n'),
    );
    expect(toSrt([seg(1, 'last', 5, null)])).toBe('1\n00:00:05,000 --> 00:00:08,000\nlast\n');
  });

  it.each([
    ['edited', [seg(1, 'a', 0, 1)], true, SRT_EDITED],
    ['no segments', [], false, SRT_NO_TIMES],
    ['a segment without a start', [seg(1, 'a', 0, 1), seg(2, 'b', null, null)], false, SRT_NO_TIMES],
    ['timed', [seg(1, 'a', 0, 1)], false, null],
  ])('%s → %s', (_n, segments, edited, reason) =>
    expect(srtUnavailableReason(segments, { content: 'x', edited })).toBe(reason),
  );

  it('refuses an unavailable export with its reason and saves nothing', async () => {
    const save = async () => 'never';
    await expect(
      downloadTranscript(
        'srt',
        { title: 't', date: '2026-01-01' },
        null,
        { content: 'x', edited: true },
        { isDesktop: () => true, save },
      ),
    ).rejects.toThrow(SRT_EDITED);
  });
});

describe('Markdown transcript lines are inert', () => {
  it.each([
    ['# not a heading', '\\# not a heading'],
    ['  - dash', '  \\- dash'],
    ['+ plus', '\\+ plus'],
    ['12. twelve', '\\12. twelve'],
    ['*bold* _u_ `c` [l](x) <b>', '\\*bold\\* \\_u\\_ \\`c\\` \\[l\\](x) \\<b\\>'],
    ['a\\b', 'a\\\\b'],
    ['plain 12.', 'plain 12.'],
  ])('%j → %j', (line, expected) => expect(inertLine(line)).toBe(expected));
});

describeInTimeZones('transcript files', () => {
  const meeting = { title: '  Weekly\n sync ', date: '2026-01-01' };

  it('writes Markdown from trusted segments in order', () => {
    const segments = [
      seg(2, 'Thanks\n# all', 3725, null, 'Ben'),
      seg(1, 'Hello', 5, 6, 'Ana'),
      seg(3, 'No one', null, null),
    ];
    expect(toMarkdown(meeting, segments, { content: 'ignored', edited: false })).toBe(
      '# Weekly sync\n\n_January 1, 2026_\n\n**Ana** [0:05]  \nHello\n\n**Ben** [1:02:05]  \nThanks  \n\\# all\n\nNo one\n',
    );
  });

  it('writes Markdown from the content of an edited transcript, paragraph by paragraph', () => {
    expect(
      toMarkdown({ title: '', date: 'soon' }, [seg(1, 'x', 0, 1)], { content: 'a\nb\n\n\n- c\n', edited: true }),
    ).toBe('# Meeting\n\na  \nb\n\n\\- c\n');
  });

  it('writes plain text trimmed with one line feed', () => {
    expect(toPlainText({ content: '\n text \n\n', edited: false })).toBe('text\n');
  });

  it.each([
    [{ title: 'Q3 plan: final', date: '2026-12-31' }, 'srt', 'Transcript_Q3_plan__final_2026-12-31.srt'],
    [{ title: '   ', date: '2026-01-01' }, 'md', 'Transcript_meeting_2026-01-01.md'],
    [{ title: 'x', date: 'not a date' }, 'txt', 'Transcript_x.txt'],
  ] as const)('%j as %s → %s', (m, kind, name) => expect(transcriptFileName(m, kind)).toBe(name));
});
