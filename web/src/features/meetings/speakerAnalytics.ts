// Talk time, turns and interruptions per speaker from a transcript's
// segments; falls back to the speakers' stored totals when no segment has
// usable times.
import type { SegmentRow, SpeakerRow } from '../../backend';

export const DEFAULT_SPEAKER_COLOR = '#6B7280';
const INTERRUPTION_GAP_SECONDS = 0.5;

export interface SpeakerStats {
  speakerId: string;
  name: string;
  color: string;
  talkSeconds: number;
  talkRatio: number;
  turns: number;
  averageTurnSeconds: number;
  longestTurnSeconds: number;
  words: number;
}

export interface MeetingAnalytics {
  speakers: SpeakerStats[];
  durationSeconds: number;
  totalTurns: number;
  interruptions: number;
  averageGapSeconds: number;
  timeline: { speakerId: string; start: number; end: number }[];
}

const round = (n: number, digits: number) => Math.round(n * 10 ** digits) / 10 ** digits;

export const speakerName = (s: Pick<SpeakerRow, 'display_name' | 'speaker_label'> | undefined) =>
  s?.display_name || s?.speaker_label || 'Unknown';

export function speakerAnalytics(speakers: readonly SpeakerRow[], segments: readonly SegmentRow[]): MeetingAnalytics {
  const totals = new Map<string, { talk: number; turns: number; longest: number; words: number }>();
  for (const s of speakers) totals.set(s.id, { talk: 0, turns: 0, longest: 0, words: 0 });
  const ordered = [...segments].sort((a, b) => a.sequence_order - b.sequence_order);
  let duration = 0;
  let interruptions = 0;
  const gaps: number[] = [];
  const timeline: MeetingAnalytics['timeline'] = [];
  ordered.forEach((seg, i) => {
    const id = seg.meeting_speaker_id ?? '';
    const t = totals.get(id) ?? { talk: 0, turns: 0, longest: 0, words: 0 };
    totals.set(id, t);
    t.turns += 1;
    t.words += seg.word_count;
    const { start_seconds: start, end_seconds: end } = seg;
    if (start !== null && end !== null && end - start > 0) {
      t.talk += end - start;
      t.longest = Math.max(t.longest, end - start);
      duration = Math.max(duration, end);
      timeline.push({ speakerId: id, start, end });
    }
    const prev = ordered[i - 1];
    if (i > 0 && prev && start !== null && end !== null && prev.end_seconds !== null) {
      const gap = start - prev.end_seconds;
      if (gap >= 0) {
        gaps.push(gap);
        if (gap < INTERRUPTION_GAP_SECONDS && prev.meeting_speaker_id !== seg.meeting_speaker_id) interruptions++;
      }
    }
  });
  if (duration === 0) {
    for (const s of speakers)
      totals.set(s.id, {
        talk: s.speaking_time_seconds,
        turns: s.turn_count,
        longest: 0,
        words: totals.get(s.id)?.words ?? 0,
      });
    duration = speakers.reduce((sum, s) => sum + s.speaking_time_seconds, 0);
  }
  const byId = new Map(speakers.map((s) => [s.id, s]));
  const ids = [...speakers].sort((a, b) => a.speaker_order - b.speaker_order).map((s) => s.id);
  for (const id of totals.keys()) if (!byId.has(id)) ids.push(id);
  return {
    speakers: ids.map((id) => {
      const t = totals.get(id) ?? { talk: 0, turns: 0, longest: 0, words: 0 };
      const row = byId.get(id);
      return {
        speakerId: id,
        name: speakerName(row),
        color: row?.color || DEFAULT_SPEAKER_COLOR,
        talkSeconds: round(t.talk, 2),
        talkRatio: duration > 0 ? Math.round((t.talk / duration) * 100) : 0,
        turns: t.turns,
        averageTurnSeconds: t.turns > 0 ? round(t.talk / t.turns, 1) : 0,
        longestTurnSeconds: round(t.longest, 1),
        words: t.words,
      };
    }),
    durationSeconds: duration,
    totalTurns: ordered.length,
    interruptions,
    averageGapSeconds: gaps.length ? round(gaps.reduce((a, b) => a + b, 0) / gaps.length, 1) : 0,
    timeline,
  };
}

/** "{s}s" under a minute, else "{m}:{ss}". */
export function formatTalkTime(seconds: number): string {
  const s = Math.round(seconds);
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
