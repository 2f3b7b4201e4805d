// One translated or refined copy of the summary: its text, the notice when the
// original changed after it was made, and its edit and delete.
import { useEffect, useState } from 'react';
import type { VariantRow } from '../../backend';
import { SummaryText } from './SummaryText';
import { staleVariantNotice } from './variants';

export function SummaryCopyView(props: {
  copy: VariantRow;
  source: string;
  onSave: (content: string) => Promise<boolean>;
  onDelete: () => void;
}) {
  const { copy, source } = props;
  const [draft, setDraft] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setDraft(null);
    staleVariantNotice(copy, source)
      .then((n) => live && setNotice(n))
      .catch(() => live && setNotice(null));
    return () => {
      live = false;
    };
  }, [copy, source]);

  if (copy.processing_state === 'pending') return <p className="text-sm text-muted-foreground">Working on it…</p>;
  if (copy.processing_state === 'failed')
    return <p className="text-sm text-destructive">This copy could not be made. Apply the output options again.</p>;
  return (
    <div className="flex flex-col gap-2" data-testid="summary-copy">
      {notice && <p className="rounded bg-yellow-500/10 p-2 text-xs">{notice}</p>}
      {draft !== null ? (
        <>
          <textarea
            aria-label="Copy text"
            rows={6}
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            className="rounded border bg-transparent p-2 text-sm"
          />
          <div className="flex justify-end gap-2">
            <button className="rounded border px-2" onClick={() => setDraft(null)}>
              Discard
            </button>
            <button
              className="rounded bg-primary px-2 text-primary-foreground"
              onClick={() => void props.onSave(draft).then((ok) => ok && setDraft(null))}
            >
              Save
            </button>
          </div>
        </>
      ) : (
        <>
          <SummaryText text={copy.content} />
          <div className="flex justify-end gap-2 text-sm">
            <button className="rounded border px-2" onClick={() => setDraft(copy.content)}>
              Edit
            </button>
            <button className="rounded border px-2" onClick={props.onDelete}>
              Delete
            </button>
          </div>
        </>
      )}
    </div>
  );
}
