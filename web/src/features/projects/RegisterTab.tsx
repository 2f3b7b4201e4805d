// One register of the project (decisions, action items or risks): the shared
// filter bar, unreviewed items first and a Reviewed section (each optionally
// grouped by meeting), inline edits, and bulk edits of the selected items;
// editing a reviewed item asks first and clears its review (in a bulk edit, of
// every selected one). Changing the filters clears the selection.
import { useMemo, useState } from 'react';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { useRowResets } from '../../components/useRowResets';
import { BulkEditBar } from './BulkEditBar';
import { ItemHistoryDialog } from './ItemHistoryDialog';
import type { RegisterExportChoice } from './registerExportChoices';
import { RegisterFilterBar } from './RegisterFilterBar';
import { RegisterRow, type RegisterItem } from './RegisterRow';
import {
  bulkClearsReview,
  EMPTY_FILTER,
  filterChoices,
  groupByMeeting,
  matchesFilter,
  reviewedSectionOpen,
  type BulkField,
  type RegisterFilter,
  type RegisterKind,
} from './registers';

export type { RegisterItem } from './RegisterRow';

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
  // A called-off edit of reviewed items shows their stored values again.
  const { rowKey, reset } = useRowResets();
  const [pending, setPending] = useState<{
    ids: string[];
    values: Record<string, unknown>;
    bulk?: BulkField;
  } | null>(null);
  const shown = useMemo(() => {
    const now = new Date();
    return props.items.filter((i) => matchesFilter(i, filter, now));
  }, [props.items, filter]);
  const choices = useMemo(() => filterChoices(props.kind, props.items), [props.kind, props.items]);
  if (!props.items.length) {
    return (
      <section className="rounded border p-8 text-center">
        <h2 className="text-lg font-semibold">{props.emptyTitle}</h2>
        <p className="text-sm text-muted-foreground">{props.emptyText}</p>
      </section>
    );
  }
  const { onExport } = props;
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
  const list = (items: RegisterItem[]) => {
    const rows = (part: RegisterItem[]) => (
      <ul className="flex flex-col gap-2">
        {part.map((item) => (
          <RegisterRow
            key={rowKey(item.id)}
            kind={props.kind}
            projectId={props.projectId}
            item={item}
            selected={selected.has(item.id)}
            onSelect={(on) => toggle(item.id, on)}
            onEdit={(values) => edit(item, values)}
            onHistory={() => setHistoryOf(item)}
          />
        ))}
      </ul>
    );
    if (!filter.groupByMeeting) return rows(items);
    return groupByMeeting(items).map((group) => (
      <section key={group.meetingId} aria-label={group.title || 'Meeting'} className="flex flex-col gap-2">
        <h3 className="text-sm font-medium">{group.title || 'Meeting'}</h3>
        {rows(group.items)}
      </section>
    ));
  };
  return (
    <div className="flex flex-col gap-3">
      <RegisterFilterBar
        kind={props.kind}
        filter={filter}
        choices={choices}
        onChange={setFilter}
        {...(onExport && {
          onExport: (choice: RegisterExportChoice) =>
            onExport(
              choice,
              [...unreviewed, ...reviewed].map((i) => i.id),
            ),
        })}
      />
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
          {list(unreviewed)}
          {reviewed.length > 0 && (
            <details
              open={open}
              onToggle={(e) => {
                const now = (e.target as HTMLDetailsElement).open;
                if (now !== open) setReviewedChoice(now);
              }}
            >
              <summary className="cursor-pointer font-medium">Reviewed</summary>
              <div className="mt-2 flex flex-col gap-2">{list(reviewed)}</div>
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
        onCancel={() => pending && reset(pending.ids)}
        onOpenChange={(o) => !o && setPending(null)}
      />
    </div>
  );
}
