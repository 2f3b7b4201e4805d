// One minutes section of items (decisions, action items or risks): edited in
// place, saved when a field loses focus (a select at once), checked against the
// input limits; reviewed items ask first and lose their review on edit.
import { SectionHeading, type SectionConfidence } from './SectionHeading';
import { useState } from 'react';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { OptionSelect } from '../../components/OptionSelect';
import { useRowResets } from '../../components/useRowResets';
import { itemConfidenceLabel, itemStatusOptions, RISK_SEVERITIES } from './meetingState';
import { itemTextError, mitigationError, ownerError } from './limits';

const selectClass = 'rounded border bg-transparent px-1 py-1';

/** What an added item without text says, per kind. */
const TEXT_REQUIRED = {
  decision: 'Decision text is required',
  'action item': 'Task description is required',
  risk: 'Risk description is required',
} as const;

/** The check of a field before it is saved; null for a choice from a list. */
function fieldError(field: string, value: string | null): string | null {
  if (field === 'owner') return ownerError(value ?? '');
  if (field === 'mitigation') return mitigationError(value ?? '');
  if (field === 'status' || field === 'severity' || field === 'due_date') return null;
  return itemTextError(value ?? '');
}

export interface EditableItem {
  id: string;
  text: string;
  owner: string | null;
  status?: string;
  due_date?: string | null;
  /** Risks only. */
  severity?: string;
  mitigation?: string | null;
  reviewed: boolean;
  confidence: number | null;
  reviewedNote: string | null;
}

export function ItemsSection(props: {
  /** The model's confidence in this section. */
  confidence?: SectionConfidence | undefined;
  title: string;
  noun: 'decision' | 'action item' | 'risk';
  items: EditableItem[];
  locked: boolean;
  emptyText: string;
  onSave: (id: string, field: string, value: string | null, wasReviewed: boolean) => Promise<void>;
  onAdd: (text: string) => Promise<void>;
  onDelete: (id: string) => Promise<void>;
  onMarkReviewed: (id: string) => Promise<void>;
  onDraftChange: (hasDraft: boolean) => void;
  onInvalid: (message: string) => void;
}) {
  const [draft, setDraft] = useState('');
  const [ask, setAsk] = useState<{ id: string; field: string; value: string | null } | null>(null);
  // A called-off edit of a reviewed item shows the stored values again.
  const { rowKey, reset } = useRowResets();
  const save = (item: EditableItem, field: string, value: string | null) => {
    const error = fieldError(field, value);
    if (error) return props.onInvalid(error);
    if (item.reviewed) setAsk({ id: item.id, field, value });
    else void props.onSave(item.id, field, value, false);
  };
  /** A free-text field saved on leaving it, only when changed. */
  const textInput = (
    item: EditableItem,
    field: string,
    label: string,
    value: string | null | undefined,
    width: string,
  ) => (
    <input
      aria-label={label}
      defaultValue={value ?? ''}
      disabled={props.locked}
      placeholder={label}
      className={`${width} rounded border bg-transparent px-2 py-1`}
      onBlur={(e) => e.target.value !== (value ?? '') && save(item, field, e.target.value.trim() || null)}
    />
  );
  const textField = props.noun === 'decision' ? 'text' : props.noun === 'action item' ? 'task' : 'description';
  return (
    <section className="rounded border p-4" aria-label={props.title}>
      <SectionHeading title={props.title} confidence={props.confidence} />
      {props.items.length === 0 && <p className="text-sm text-muted-foreground">{props.emptyText}</p>}
      <ul className="mt-2 flex flex-col gap-2">
        {props.items.map((item) => (
          <li
            key={rowKey(item.id)}
            className="flex flex-wrap items-center gap-2 text-sm"
            data-testid={`${props.noun}-item`}
          >
            <input
              aria-label={`${props.noun} text`}
              defaultValue={item.text}
              disabled={props.locked}
              className="min-w-[14rem] flex-1 rounded border bg-transparent px-2 py-1"
              onBlur={(e) => e.target.value !== item.text && save(item, textField, e.target.value.trim())}
            />
            {textInput(item, 'owner', 'Owner', item.owner, 'w-32')}
            {item.status !== undefined && (
              <OptionSelect
                label="Status"
                value={item.status}
                options={itemStatusOptions(item.status)}
                disabled={props.locked}
                onChange={(status) => save(item, 'status', status)}
                className={selectClass}
              />
            )}
            {item.due_date !== undefined && (
              <input
                type="date"
                aria-label="Due date"
                value={item.due_date?.slice(0, 10) ?? ''}
                disabled={props.locked}
                onChange={(e) => save(item, 'due_date', e.target.value || null)}
                className={selectClass}
              />
            )}
            {item.severity !== undefined && (
              <OptionSelect
                label="Severity"
                value={item.severity}
                options={RISK_SEVERITIES}
                disabled={props.locked}
                onChange={(severity) => save(item, 'severity', severity)}
                className={selectClass}
              />
            )}
            {item.mitigation !== undefined && textInput(item, 'mitigation', 'Mitigation', item.mitigation, 'w-48')}
            {item.confidence !== null && (
              <span className="text-xs" title={`AI confidence: ${itemConfidenceLabel(item.confidence)}`}>
                {Math.round(item.confidence)}%
              </span>
            )}
            {item.reviewed ? (
              <span className="text-xs text-green-600">{item.reviewedNote ?? 'Reviewed'}</span>
            ) : (
              <button className="rounded border px-2 py-0.5 text-xs" onClick={() => void props.onMarkReviewed(item.id)}>
                Mark reviewed
              </button>
            )}
            {!props.locked && (
              <button className="rounded border px-2 py-0.5 text-xs" onClick={() => void props.onDelete(item.id)}>
                Delete
              </button>
            )}
          </li>
        ))}
      </ul>
      {!props.locked && (
        <form
          className="mt-2 flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            const error = draft.trim() ? itemTextError(draft) : TEXT_REQUIRED[props.noun];
            if (error) return props.onInvalid(error);
            void props.onAdd(draft.trim()).then(() => {
              setDraft('');
              props.onDraftChange(false);
            });
          }}
        >
          <input
            aria-label={`New ${props.noun}`}
            placeholder={`Add a ${props.noun}`}
            value={draft}
            onChange={(e) => {
              setDraft(e.target.value);
              props.onDraftChange(e.target.value.trim() !== '');
            }}
            className="flex-1 rounded border bg-transparent px-2 py-1 text-sm"
          />
          <button type="submit" className="rounded border px-2 text-sm">
            Add
          </button>
        </form>
      )}
      <ConfirmDialog
        open={ask !== null}
        title="Edit Reviewed Item"
        description="This item was reviewed in a previous meeting. Are you sure you want to update it?"
        confirmLabel="Yes, update"
        onConfirm={() => ask && void props.onSave(ask.id, ask.field, ask.value, true)}
        onCancel={() => ask && reset([ask.id])}
        onOpenChange={(o) => !o && setAsk(null)}
      />
    </section>
  );
}
