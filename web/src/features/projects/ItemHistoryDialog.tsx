// One register item's change history: each change's field, old and new
// value, who made it and when, newest first.
import * as Dialog from '@radix-ui/react-dialog';
import { useQuery } from '@tanstack/react-query';
import { format } from 'date-fns';
import { getUserMessage, listItemHistory, type HistoryItemType } from '../../backend';

const when = (time: string) => {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? time : format(date, "MMM d, yyyy 'at' h:mm a");
};

export function ItemHistoryDialog(props: {
  item: { id: string; text: string; type: HistoryItemType } | null;
  onClose: () => void;
}) {
  const history = useQuery({
    queryKey: ['item-history', props.item?.type, props.item?.id],
    queryFn: () => listItemHistory(props.item!.id, props.item!.type),
    enabled: props.item !== null,
  });
  return (
    <Dialog.Root open={props.item !== null} onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-black/40" />
        <Dialog.Content className="fixed left-1/2 top-1/2 max-h-[80vh] w-[32rem] max-w-full -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded border bg-background p-4 shadow-lg">
          <Dialog.Title className="font-semibold">Change history</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">{props.item?.text}</Dialog.Description>
          {history.isError && <p role="alert">{getUserMessage(history.error)}</p>}
          {history.data?.length === 0 && <p className="mt-2 text-sm">No changes recorded yet.</p>}
          <ul className="mt-2 flex flex-col gap-2 text-sm">
            {(history.data ?? []).map((h) => (
              <li key={h.id} className="rounded border p-2">
                <div>
                  <strong>{h.field_name}</strong>: {h.old_value ?? '—'} → {h.new_value ?? '—'}
                </div>
                <div className="text-xs text-muted-foreground">
                  {h.changed_by_email ?? h.changed_by ?? 'Someone'} · {when(h.changed_at)}
                </div>
              </li>
            ))}
          </ul>
          <Dialog.Close className="mt-3 rounded border px-3 py-1 text-sm">Close</Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
