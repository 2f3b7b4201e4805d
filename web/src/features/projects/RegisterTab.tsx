// One register of the project (decisions, action items or risks): search and
// due filters, unreviewed items first and a Reviewed section, inline edits of
// status and owner, and bulk edits of the selected items; editing a reviewed
// item asks first and clears its review (in a bulk edit, of every selected one).
import { useMemo, useState } from 'react';
import { Link } from 'react-router';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { BulkEditBar } from './BulkEditBar';
import { ItemHistoryDialog } from './ItemHistoryDialog';
import { REGISTER_EXPORT_CHOICES, type RegisterExportChoice } from './registerExportChoices';
import {
  ACTION_STATUS_OPTIONS,
  bulkClearsReview,
  EMPTY_FILTER,
  matchesFilter,
  ownerError,
  reviewedSectionOpen,
  type BulkField,
  type DueFilter,
  type RegisterFilter,
  type RegisterKind,
} from './registers';

export interface RegisterItem {
  id: string;
  text: string;
  owner: string | null;
  status: string | null;
  due_date: string | null;
  reviewed: boolean;
  meetingId: string;
  meetingTitle: string;
}

const HISTORY_TYPE = { decisions: 'decision', action_items: 'action_item', risks: 'risk' } as const;

export function RegisterTab(props: {
  kind: RegisterKind;
  projectId: string;
  items: RegisterItem[];
  emptyTitle: string;
  emptyText: string;
  onEdit: (ids: string[], values: Record<string, unknown>, clearReview: boolean, bulk?: BulkField) => Promise<void>;
  /** Exports the shown items (in the order shown) or the whole register. */
  onExport?: (choice: RegisterExportChoice, shownIds: string[]) => void;
}) {
  const [filter, setFilterState] = useState<RegisterFilter>(EMPTY_FILTER);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [historyOf, setHistoryOf] = useState<RegisterItem | null>(null);
  const setFilter = (next: RegisterFilter) => {
    setFilterState(next);
    setSelected(new Set());
  };
  const [reviewedChoice, setReviewedChoice] = useState<boolean | null>(null);
  const [pending, setPending] = useState<{
    ids: string[];
    values: Record<string, unknown>;
    bulk?: BulkField;
  } | null>(null);
  const now = new Date();
  const shown = useMemo(
    () => props.items.filter((i) => matchesFilter(i, filter, now)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.items, filter],
  );
  if (!props.items.length) {
    return (
      <section className="rounded border p-8 text-center">
        <h2 className="text-lg font-semibold">{props.emptyTitle}</h2>
        <p className="text-sm text-muted-foreground">{props.emptyText}</p>
      </section>
    );
  }
  const unreviewed = shown.filter((i) => !i.reviewed);
  const reviewed = shown.filter((i) => i.reviewed);
  const open = reviewedSectionOpen(props.items.filter((i) => !i.reviewed).length, reviewedChoice);

  const edit = (item: RegisterItem, values: Record<string, unknown>) => {
    if (item.reviewed) setPending({ ids: [item.id], values });
    else void props.onEdit([item.id], values, false);
  };
  const bulkEdit = (field: BulkField, values: Record<string, unknown>) => {
    const items = props.items.filter((i) => selected.has(i.id));
    const ids = items.map((i) => i.id);
    setSelected(new Set());
    if (bulkClearsReview(items)) setPending({ ids, values, bulk: field });
    else void props.onEdit(ids, values, false, field);
  };
  const toggle = (id: string, on: boolean) =>
    setSelected((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  const row = (item: RegisterItem) => (
    <li
      key={item.id}
      className="flex flex-wrap items-center gap-2 rounded border p-2 text-sm"
      data-testid="register-item"
    >
      <input
        type="checkbox"
        aria-label={`Select ${item.text}`}
        checked={selected.has(item.id)}
        onChange={(e) => toggle(item.id, e.target.checked)}
      />
      <span className="min-w-[12rem] flex-1">{item.text}</span>
      {props.kind === 'action_items' && (
        <select
          aria-label="Status"
          value={item.status ?? 'pending'}
          onChange={(e) => edit(item, { status: e.target.value })}
          className="rounded border bg-transparent px-1 py-0.5"
        >
          {ACTION_STATUS_OPTIONS.map(([v, l]) => (
            <option key={v} value={v}>
              {l}
            </option>
          ))}
          {!ACTION_STATUS_OPTIONS.some(([v]) => v === item.status) && item.status && (
            <option value={item.status}>{item.status}</option>
          )}
        </select>
      )}
      <input
        aria-label="Owner"
        defaultValue={item.owner ?? ''}
        placeholder="Owner"
        className="w-32 rounded border bg-transparent px-1 py-0.5"
        onBlur={(e) => {
          const owner = e.target.value.trim();
          if (owner === (item.owner ?? '')) return;
          const error = ownerError(owner);
          if (error) return void import('sonner').then(({ toast }) => toast.error(error));
          edit(item, { owner: owner || null });
        }}
      />
      {item.due_date && <span className="text-xs text-muted-foreground">Due {item.due_date}</span>}
      <Link className="text-xs underline" to={`/projects/${props.projectId}/meetings/${item.meetingId}`}>
        {item.meetingTitle || 'Meeting'}
      </Link>
      <button className="text-xs underline" onClick={() => setHistoryOf(item)}>
        History
      </button>
    </li>
  );
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap gap-2">
        <input
          aria-label="Search"
          placeholder="Search..."
          value={filter.search}
          onChange={(e) => setFilter({ ...filter, search: e.target.value })}
          className="rounded border bg-transparent px-2 py-1"
        />
        {props.kind === 'action_items' && (
          <select
            aria-label="Due date"
            value={filter.due}
            onChange={(e) => setFilter({ ...filter, due: e.target.value as DueFilter })}
            className="rounded border bg-transparent px-2 py-1"
          >
            <option value="all">Any due date</option>
            <option value="overdue">Overdue</option>
            <option value="this_week">This week</option>
            <option value="no_date">No date</option>
          </select>
        )}
        {props.onExport && (
          <select
            aria-label="Export"
            value=""
            onChange={(e) => {
              const choice = REGISTER_EXPORT_CHOICES.find((c) => c.id === e.target.value);
              if (choice)
                props.onExport?.(
                  choice,
                  [...unreviewed, ...reviewed].map((i) => i.id),
                );
            }}
            className="rounded border bg-transparent px-2 py-1"
          >
            <option value="">Export…</option>
            {REGISTER_EXPORT_CHOICES.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        )}
      </div>
      {selected.size > 0 && (
        <BulkEditBar
          kind={props.kind}
          count={selected.size}
          onApply={bulkEdit}
          onClear={() => setSelected(new Set())}
        />
      )}
      {shown.length === 0 ? (
        <section className="rounded border p-6 text-center">
          <h2 className="font-semibold">No items match filters</h2>
          <p className="text-sm text-muted-foreground">Try adjusting your search or filter criteria.</p>
        </section>
      ) : (
        <>
          <ul className="flex flex-col gap-2">{unreviewed.map(row)}</ul>
          {reviewed.length > 0 && (
            <details
              open={open}
              onToggle={(e) => {
                const now = (e.target as HTMLDetailsElement).open;
                if (now !== open) setReviewedChoice(now);
              }}
            >
              <summary className="cursor-pointer font-medium">Reviewed</summary>
              <ul className="mt-2 flex flex-col gap-2">{reviewed.map(row)}</ul>
            </details>
          )}
        </>
      )}
      <ItemHistoryDialog
        item={historyOf && { id: historyOf.id, text: historyOf.text, type: HISTORY_TYPE[props.kind] }}
        onClose={() => setHistoryOf(null)}
      />
      <ConfirmDialog
        open={pending !== null}
        title="Edit Reviewed Item"
        description="This item was reviewed in a previous meeting. Are you sure you want to update it?"
        confirmLabel="Yes, update"
        onConfirm={() => pending && void props.onEdit(pending.ids, pending.values, true, pending.bulk)}
        onOpenChange={(o) => !o && setPending(null)}
      />
    </div>
  );
}
