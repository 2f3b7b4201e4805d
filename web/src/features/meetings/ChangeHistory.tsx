// The meeting's change history once its minutes are reviewed: every recorded
// change of its items, newest first. A failed read says so and loses nothing.
import { useEffect, useState } from 'react';
import { listMeetingHistory, type ReportHistoryRow } from '../../backend';

const ITEM_TYPE_LABELS: Record<string, string> = {
  action_item: 'Action item',
  decision: 'Decision',
  risk: 'Risk',
};

export function ChangeHistory({ meetingId, refreshKey }: { meetingId: string; refreshKey: unknown }) {
  const [rows, setRows] = useState<ReportHistoryRow[] | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    listMeetingHistory(meetingId)
      .then((r) => live && (setRows(r), setFailed(false)))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, [meetingId, refreshKey]);
  return (
    <section className="rounded border p-4 text-sm" aria-label="Change History">
      <h2 className="font-semibold">Change History</h2>
      {failed ? (
        <p className="text-destructive">Couldn&apos;t load the change history</p>
      ) : rows === null ? (
        <p className="text-muted-foreground">Loading…</p>
      ) : rows.length === 0 ? (
        <p className="text-muted-foreground">No changes recorded</p>
      ) : (
        <ol className="mt-2 flex flex-col gap-1">
          {rows.map((r) => (
            <li key={r.id} data-testid="history-row">
              <span className="text-muted-foreground">{new Date(r.changed_at).toLocaleString()}</span>{' '}
              {ITEM_TYPE_LABELS[r.item_type] ?? r.item_type} · {r.field_name}: {r.old_value ?? '—'} →{' '}
              {r.new_value ?? '—'}
              {r.changed_by_email && <span className="text-muted-foreground"> · {r.changed_by_email}</span>}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
