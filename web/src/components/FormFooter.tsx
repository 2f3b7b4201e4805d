// The Cancel / submit row at the foot of the page's form dialogs. Without
// `onSubmit` the submit button submits its enclosing form.
import type { ReactNode } from 'react';

export function FormFooter(props: {
  onCancel: () => void;
  submitLabel: ReactNode;
  submitDisabled: boolean;
  onSubmit?: () => void;
  className?: string;
}) {
  return (
    <div className={`flex justify-end gap-2 ${props.className ?? ''}`}>
      <button type="button" className="rounded border px-3 py-1.5" onClick={props.onCancel}>
        Cancel
      </button>
      <button
        type={props.onSubmit ? 'button' : 'submit'}
        disabled={props.submitDisabled}
        className="rounded bg-primary px-3 py-1.5 text-primary-foreground"
        onClick={props.onSubmit}
      >
        {props.submitLabel}
      </button>
    </div>
  );
}
