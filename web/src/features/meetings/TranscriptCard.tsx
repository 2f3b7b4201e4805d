// The transcript: a speaker view (consecutive segments of one speaker as one
// turn) when segments exist, the plain text otherwise; editable until reviewed.
import { useState, type ReactNode } from 'react';
import type { SegmentRow, SpeakerRow } from '../../backend';
import { DraftEditor } from './DraftEditor';
import { TranscriptChatSheet } from './TranscriptChatSheet';
import { DEFAULT_SPEAKER_COLOR, formatTalkTime, speakerName } from './speakerAnalytics';

export function TranscriptCard(props: {
  meetingId: string;
  content: string;
  edited: boolean;
  locked: boolean;
  speakers: SpeakerRow[];
  segments: SegmentRow[];
  /** Names offered in the rename box: the project's known speakers. */
  knownNames: string[];
  /** The download menu, shown beside "Ask AI" while the transcript has text. */
  menu?: ReactNode;
  /** The text being edited, held by the page; null while not editing. */
  draft: string | null;
  onDraftChange: (draft: string | null) => void;
  onSave: (content: string) => Promise<boolean>;
  onRenameSpeaker: (speakerId: string, name: string) => Promise<void>;
}) {
  const [renaming, setRenaming] = useState<{ turn: number; name: string } | null>(null);
  const [view, setView] = useState<'speakers' | 'plain'>('speakers');
  const { draft } = props;
  const editing = draft !== null;
  const [chatOpen, setChatOpen] = useState(false);
  const [highlight, setHighlight] = useState<number | null>(null);
  const showCitation = (order: number) => {
    setView('speakers');
    setHighlight(order);
    document.querySelector(`[data-segments~="${order}"]`)?.scrollIntoView({ block: 'center' });
    setTimeout(() => setHighlight((h) => (h === order ? null : h)), 3000);
  };
  const hasSegments = props.segments.length > 0;
  const byId = new Map(props.speakers.map((s) => [s.id, s]));
  const turns: { speakerId: string | null; start: number | null; text: string[]; orders: number[] }[] = [];
  for (const seg of [...props.segments].sort((a, b) => a.sequence_order - b.sequence_order)) {
    const last = turns[turns.length - 1];
    if (last && last.speakerId === seg.meeting_speaker_id) {
      last.text.push(seg.segment_text);
      last.orders.push(seg.sequence_order);
    } else
      turns.push({
        speakerId: seg.meeting_speaker_id,
        start: seg.start_seconds,
        text: [seg.segment_text],
        orders: [seg.sequence_order],
      });
  }
  return (
    <section className="rounded border p-4" aria-label="Transcript">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-semibold">
          Transcript {props.edited && <span className="rounded bg-muted px-1 text-xs">Edited</span>}
        </h2>
        <div className="flex gap-2 text-sm">
          {hasSegments && !editing && (
            <button className="rounded border px-2" onClick={() => setView(view === 'speakers' ? 'plain' : 'speakers')}>
              {view === 'speakers' ? 'Plain' : 'Speakers'}
            </button>
          )}
          {props.content.trim() && (
            <button className="rounded border px-2" onClick={() => setChatOpen(true)}>
              Ask AI
            </button>
          )}
          {props.content.trim() && props.menu}
          {!props.locked && !editing && (
            <button className="rounded border px-2" onClick={() => props.onDraftChange(props.content)}>
              Edit
            </button>
          )}
        </div>
      </div>
      {draft !== null ? (
        <div className="mt-2">
          <DraftEditor
            label="Transcript text"
            rows={12}
            value={draft}
            onChange={props.onDraftChange}
            onDiscard={() => props.onDraftChange(null)}
            onSave={() => void props.onSave(draft)}
          />
        </div>
      ) : hasSegments && view === 'speakers' ? (
        <div className="mt-2 flex flex-col gap-2 text-sm">
          <p className="text-xs text-muted-foreground">Speaker labels are AI-estimated</p>
          {turns.map((t, i) => {
            const speaker = t.speakerId ? byId.get(t.speakerId) : undefined;
            return (
              <div
                key={i}
                data-segments={t.orders.join(' ')}
                className={highlight !== null && t.orders.includes(highlight) ? 'bg-yellow-500/20' : ''}
              >
                {renaming?.turn === i && speaker ? (
                  <form
                    className="inline"
                    onSubmit={(e) => {
                      e.preventDefault();
                      const name = renaming.name.trim();
                      setRenaming(null);
                      if (name) void props.onRenameSpeaker(speaker.id, name);
                    }}
                  >
                    <input
                      aria-label="Speaker name"
                      autoFocus
                      list="known-speakers"
                      value={renaming.name}
                      onChange={(e) => setRenaming({ turn: i, name: e.target.value })}
                      className="w-32 rounded border bg-transparent px-1"
                    />
                  </form>
                ) : (
                  <button
                    type="button"
                    className="font-semibold"
                    style={{ color: speaker?.color || DEFAULT_SPEAKER_COLOR }}
                    onClick={() => speaker && !props.locked && setRenaming({ turn: i, name: speakerName(speaker) })}
                  >
                    {speakerName(speaker)}
                  </button>
                )}{' '}
                {t.start !== null && <span className="text-xs text-muted-foreground">{formatTalkTime(t.start)}</span>}
                <br />
                {t.text.join(' ')}
              </div>
            );
          })}
        </div>
      ) : (
        <p className="mt-2 whitespace-pre-wrap text-sm" data-testid="transcript-text">
          {props.content}
        </p>
      )}
      <datalist id="known-speakers">
        {props.knownNames.map((name) => (
          <option key={name} value={name} />
        ))}
      </datalist>
      <TranscriptChatSheet
        meetingId={props.meetingId}
        open={chatOpen}
        onOpenChange={setChatOpen}
        onCitation={showCitation}
      />
    </section>
  );
}
