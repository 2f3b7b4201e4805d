// Talk time and turns per speaker, shown when the meeting has speakers and segments.
import type { SegmentRow, SpeakerRow } from '../../backend';
import { formatTalkTime, speakerAnalytics } from './speakerAnalytics';

export function SpeakerAnalyticsCard({ speakers, segments }: { speakers: SpeakerRow[]; segments: SegmentRow[] }) {
  if (!speakers.length || !segments.length) return null;
  const a = speakerAnalytics(speakers, segments);
  return (
    <section className="rounded border p-4 text-sm" aria-label="Speaker analytics">
      <h2 className="font-semibold">Speaker analytics</h2>
      <p className="text-xs text-muted-foreground">
        {formatTalkTime(a.durationSeconds)} · {a.totalTurns} turns · {a.interruptions} interruptions · average gap{' '}
        {a.averageGapSeconds}s
      </p>
      <table className="mt-2 w-full text-left">
        <thead>
          <tr>
            <th>Speaker</th>
            <th>Talk time</th>
            <th>Share</th>
            <th>Turns</th>
            <th>Avg. turn</th>
            <th>Longest</th>
            <th>Words</th>
          </tr>
        </thead>
        <tbody>
          {a.speakers.map((s) => (
            <tr key={s.speakerId}>
              <td style={{ color: s.color }}>{s.name}</td>
              <td>{formatTalkTime(s.talkSeconds)}</td>
              <td>{s.talkRatio}%</td>
              <td>{s.turns}</td>
              <td>{s.averageTurnSeconds}s</td>
              <td>{s.longestTurnSeconds}s</td>
              <td>{s.words}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
