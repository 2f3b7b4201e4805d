// The project's names and terms, which help transcription and minutes spell
// them right: add several at once (commas or lines), remove one.
import { useState } from 'react';
import { toast } from 'sonner';
import { addTerms, removeTerm, type VocabularyChange } from './vocabulary';

export function VocabularyEditor(props: { terms: string[]; onSave: (terms: string[]) => Promise<boolean> }) {
  const [input, setInput] = useState('');
  const [saving, setSaving] = useState(false);
  const apply = async (change: VocabularyChange, clearInput: boolean) => {
    for (const warning of change.warnings) toast.warning(warning);
    if (!change.changed) {
      if (clearInput) setInput('');
      return;
    }
    setSaving(true);
    const saved = await props.onSave(change.terms);
    setSaving(false);
    if (saved && clearInput) setInput('');
  };
  return (
    <section className="rounded border p-4" aria-label="Names and terms">
      <h2 className="font-semibold">Names and terms</h2>
      <p className="text-xs text-muted-foreground">
        They help transcription and minutes spell this project&apos;s names.
      </p>
      <form
        className="mt-2 flex gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          void apply(addTerms(props.terms, input), true);
        }}
      >
        <textarea
          aria-label="Add a name or term"
          placeholder="Northwind Portal, SLA, José Álvarez"
          rows={1}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          className="flex-1 rounded border bg-transparent px-2 py-1 text-sm"
        />
        <button type="submit" disabled={saving || !input.trim()} className="rounded border px-3 text-sm">
          Add a name or term
        </button>
      </form>
      {props.terms.length === 0 ? (
        <p className="mt-2 text-sm text-muted-foreground">No names or terms yet.</p>
      ) : (
        <ul className="mt-2 flex flex-wrap gap-1">
          {props.terms.map((t) => (
            <li key={t} className="flex items-center gap-1 rounded border px-2 py-0.5 text-xs">
              {t}
              <button
                aria-label={`Remove ${t}`}
                disabled={saving}
                onClick={() => void apply(removeTerm(props.terms, t), false)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
