// The text area of a section being edited, with "Discard" and "Save"; the
// draft itself is held by the page, so leaving and confirming can see it.
export function DraftEditor(props: {
  label: string;
  value: string;
  rows: number;
  placeholder?: string;
  onChange: (value: string) => void;
  onDiscard: () => void;
  onSave: () => void;
}) {
  return (
    <div className="flex flex-col gap-2">
      <textarea
        aria-label={props.label}
        rows={props.rows}
        value={props.value}
        placeholder={props.placeholder}
        onChange={(e) => props.onChange(e.target.value)}
        className="rounded border bg-transparent p-2 text-sm"
      />
      <div className="flex justify-end gap-2">
        <button className="rounded border px-2" onClick={props.onDiscard}>
          Discard
        </button>
        <button className="rounded bg-primary px-2 text-primary-foreground" onClick={props.onSave}>
          Save
        </button>
      </div>
    </div>
  );
}
