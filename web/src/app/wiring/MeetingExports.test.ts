// @vitest-environment node
import { expect, it } from 'vitest';
import type { SegmentRow, SpeakerRow } from '../../backend';
import { transcriptExportSegments } from './MeetingExports';

const speaker = (id: string, label: string, display_name: string | null) =>
  ({ id, speaker_label: label, display_name }) as SpeakerRow;
const segment = (id: string, speakerId: string | null, order: number) =>
  ({
    id,
    meeting_speaker_id: speakerId,
    segment_text: `text ${id}`,
    start_seconds: order,
    end_seconds: null,
    sequence_order: order,
  }) as SegmentRow;

it('names segments by display name, else label, else nothing, and gives none without segments', () => {
  const speakers = [speaker('a', 'Speaker 1', 'Ana'), speaker('b', 'Speaker 2', '  '), speaker('c', '', null)];
  const segments = [segment('1', 'a', 1), segment('2', 'b', 2), segment('3', 'c', 3), segment('4', null, 4)];
  expect(transcriptExportSegments(speakers, segments)?.map((s) => s.speaker)).toEqual(['Ana', 'Speaker 2', null, null]);
  expect(transcriptExportSegments(speakers, [])).toBeNull();
});
