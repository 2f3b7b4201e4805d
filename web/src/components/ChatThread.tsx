// A chat's conversation and its question box: the messages as text (never
// markup), the question being asked shown faded until it is answered, and
// what each chat adds under a message (sources, citations, a retry).
import type { ReactNode } from 'react';

export interface ThreadMessage {
  role: 'user' | 'assistant';
  content: string;
}

export function ChatThread<M extends ThreadMessage>(props: {
  messages: readonly M[];
  /** The question waiting for its answer, if any. */
  pending: string | null;
  /** Shown while the conversation is empty. */
  empty?: ReactNode;
  below?: (message: M, index: number) => ReactNode;
  input: string;
  onInputChange: (value: string) => void;
  onSubmit: () => void;
  placeholder?: string;
  submitLabel: string;
}) {
  return (
    <>
      <ul className="flex flex-1 flex-col gap-2 overflow-y-auto text-sm" aria-label="Conversation">
        {props.messages.length === 0 && !props.pending && props.empty && <li>{props.empty}</li>}
        {props.messages.map((m, i) => (
          <li key={i} className={m.role === 'user' ? 'self-end rounded bg-muted p-2' : 'p-2'}>
            <p className="whitespace-pre-wrap">{m.content}</p>
            {props.below?.(m, i)}
          </li>
        ))}
        {props.pending && <li className="self-end rounded bg-muted p-2 opacity-70">{props.pending}</li>}
      </ul>
      <form
        className="flex gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          props.onSubmit();
        }}
      >
        <input
          aria-label="Question"
          placeholder={props.placeholder}
          value={props.input}
          onChange={(e) => props.onInputChange(e.target.value)}
          className="flex-1 rounded border bg-transparent px-2 py-1 text-sm"
        />
        <button
          type="submit"
          disabled={!props.input.trim() || props.pending !== null}
          className="rounded border px-3 text-sm"
        >
          {props.submitLabel}
        </button>
      </form>
    </>
  );
}
