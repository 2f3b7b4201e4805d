// The minutes' summary: the original and its translated or refined copies as
// tabs, the original's edit and regenerate until reviewed, and the audio
// recap under it while it is not being edited.
import type { MinutesRow } from '../../backend';
import { AudioRecap } from './AudioRecap';
import { DraftEditor } from './DraftEditor';
import { sectionConfidenceBadge } from './meetingState';
import { SummaryCopyView } from './SummaryCopyView';
import { SummaryText } from './SummaryText';
import type { useSummaryCopies } from './useSummaryCopies';

export function SummarySection(props: {
  minutes: MinutesRow;
  reviewed: boolean;
  generating: boolean;
  draft: string | null;
  onDraftChange: (draft: string | null) => void;
  onSave: (text: string) => void;
  onAskRegenerate: () => void;
  onRecapMade: () => Promise<void>;
  copies: ReturnType<typeof useSummaryCopies>;
}) {
  const { minutes, reviewed, draft, copies } = props;
  const shown = copies.active;
  const tab = (label: string, selected: boolean, onClick: () => void, key: string) => (
    <button
      key={key}
      role="tab"
      aria-selected={selected}
      className={`rounded-t border-b-2 px-2 ${selected ? 'border-primary font-medium' : 'border-transparent'}`}
      onClick={onClick}
    >
      {label}
    </button>
  );
  return (
    <section className="rounded border p-4" aria-label="Summary">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">
          Summary <span className="text-xs">v{minutes.version}</span>{' '}
          <span className="text-xs text-muted-foreground">
            {sectionConfidenceBadge(minutes.confidence.summary.level, minutes.confidence.summary.percentage)}
          </span>
        </h2>
        {!reviewed && draft === null && !shown && (
          <span className="flex gap-2">
            <button className="rounded border px-2 text-sm" onClick={() => props.onDraftChange(minutes.summary ?? '')}>
              Edit
            </button>
            <button className="rounded border px-2 text-sm" disabled={props.generating} onClick={props.onAskRegenerate}>
              Regenerate
            </button>
          </span>
        )}
      </div>
      {copies.variants.length > 0 && draft === null && (
        <div role="tablist" aria-label="Summary versions" className="mt-2 flex flex-wrap gap-1 text-sm">
          {tab('Original', !shown, () => void copies.select(null), 'original')}
          {[...copies.labels].map(([id, label]) => tab(label, shown?.id === id, () => void copies.select(id), id))}
        </div>
      )}
      <div className="mt-2">
        {draft !== null ? (
          <DraftEditor
            label="Summary text"
            rows={6}
            value={draft}
            onChange={props.onDraftChange}
            onDiscard={() => props.onDraftChange(null)}
            onSave={() => props.onSave(draft)}
          />
        ) : shown ? (
          <SummaryCopyView
            copy={shown}
            source={minutes.summary ?? ''}
            onSave={(content) => copies.save(shown.id, content)}
            onDelete={() => void copies.remove(shown.id)}
          />
        ) : minutes.summary ? (
          <SummaryText text={minutes.summary} />
        ) : (
          <p className="text-sm text-muted-foreground">No summary generated</p>
        )}
      </div>
      {draft === null && <AudioRecap minutes={minutes} onMade={props.onRecapMade} />}
    </section>
  );
}
