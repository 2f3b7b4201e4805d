// One labelled field of the account dialogs: the label's text above a text
// input (or a textarea), or above a control of the caller's own (a select).
import type { ReactNode } from 'react';
import { inputClass } from './FormDialog';

interface Props {
  label: string;
  /** A control of the caller's own instead of the text input. */
  children?: ReactNode;
  multiline?: boolean;
  value?: string;
  onValueChange?: (value: string) => void;
  type?: 'text' | 'email' | 'password';
  autoComplete?: string;
  placeholder?: string;
  maxLength?: number;
}

export function LabelledField({ label, children, multiline = false, onValueChange, ...control }: Props) {
  const onChange = onValueChange && ((e: { target: { value: string } }) => onValueChange(e.target.value));
  return (
    <label className="flex flex-col gap-1 text-sm">
      {label}
      {children ??
        (multiline ? (
          <textarea className={inputClass} {...control} {...(onChange ? { onChange } : {})} />
        ) : (
          <input className={inputClass} {...control} {...(onChange ? { onChange } : {})} />
        ))}
    </label>
  );
}
