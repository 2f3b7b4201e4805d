// A minutes section kept as a list of lines (attendees, agenda): shown as a
// list, edited as one entry per line until the minutes are reviewed.
import { SectionHeading, type SectionConfidence } from './SectionHeading';
import { DraftEditor } from './DraftEditor';

export function LinesSection(props: {
  /** The model's confidence in this section. */
  confidence?: SectionConfidence | undefined;
  title: string;
  lines: string[];
  empty: { title: string; text?: string };
  locked: boolean;
  draft: string | null;
  onDraftChange: (draft: string | null) => void;
  onSave: (text: string) => void;
}) {
  const { draft } = props;
  return (
    <section className="rounded border p-4 text-sm" aria-label={props.title}>
      <div className="flex items-center justify-between">
        <SectionHeading title={props.title} confidence={props.confidence} />
        {!props.locked && draft === null && (
          <button className="rounded border px-2" onClick={() => props.onDraftChange(props.lines.join('\n'))}>
            Edit
          </button>
        )}
      </div>
      {draft !== null ? (
        <div className="mt-2">
          <DraftEditor
            label={`${props.title} text`}
            rows={Math.max(3, props.lines.length + 1)}
            value={draft}
            placeholder="One per line"
            onChange={props.onDraftChange}
            onDiscard={() => props.onDraftChange(null)}
            onSave={() => props.onSave(draft)}
          />
        </div>
      ) : props.lines.length ? (
        <ul className="list-disc pl-5">
          {props.lines.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      ) : (
        <p className="text-muted-foreground">
          {props.empty.title}
          {props.empty.text && <> — {props.empty.text}</>}
        </p>
      )}
    </section>
  );
}
