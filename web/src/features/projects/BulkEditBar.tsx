// The bar over a register's selected items: status, owner and due date for
// action items, owner for decisions and risks.
import { useState } from 'react';
import { toast } from 'sonner';
import { ACTION_STATUS_OPTIONS, ownerError, type BulkField, type RegisterKind } from './registers';

export function BulkEditBar(props: {
  kind: RegisterKind;
  count: number;
  onApply: (field: BulkField, values: Record<string, unknown>) => void;
  onClear: () => void;
}) {
  const [owner, setOwner] = useState('');
  const [due, setDue] = useState('');
  const applyOwner = () => {
    const value = owner.trim();
    const error = ownerError(value);
    if (error) return void toast.error(error);
    props.onApply('owner', { owner: value || null });
    setOwner('');
  };
  return (
    <div
      className="flex flex-wrap items-center gap-2 rounded border bg-muted p-2 text-sm"
      role="toolbar"
      aria-label="Bulk edit"
    >
      <span>{props.count} selected</span>
      {props.kind === 'action_items' && (
        <select
          aria-label="Set status"
          value=""
          onChange={(e) => e.target.value && props.onApply('status', { status: e.target.value })}
          className="rounded border bg-transparent px-1 py-0.5"
        >
          <option value="">Set status…</option>
          {ACTION_STATUS_OPTIONS.map(([v, l]) => (
            <option key={v} value={v}>
              {l}
            </option>
          ))}
        </select>
      )}
      <input
        aria-label="New owner"
        placeholder="Owner"
        value={owner}
        onChange={(e) => setOwner(e.target.value)}
        className="w-32 rounded border bg-transparent px-1 py-0.5"
      />
      <button className="rounded border px-2" onClick={applyOwner}>
        Reassign
      </button>
      {props.kind === 'action_items' && (
        <>
          <input
            type="date"
            aria-label="New due date"
            value={due}
            onChange={(e) => setDue(e.target.value)}
            className="rounded border bg-transparent px-1 py-0.5"
          />
          <button
            className="rounded border px-2"
            disabled={!due}
            onClick={() => props.onApply('due_date', { due_date: due })}
          >
            Set due date
          </button>
        </>
      )}
      <button className="ml-auto text-xs underline" onClick={props.onClear}>
        Clear selection
      </button>
    </div>
  );
}
