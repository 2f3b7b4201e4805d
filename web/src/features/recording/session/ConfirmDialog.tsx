// A two-answer question over the page (the recording flow's "Keep" / "Discard"
// questions). Closing it any other way (Escape) calls onDismiss, which is the
// first answer unless the caller says otherwise.
import * as AlertDialog from '@radix-ui/react-alert-dialog';

interface Props {
  open: boolean;
  title: string;
  text: string;
  keepLabel: string;
  actionLabel: string;
  destructive?: boolean;
  onKeep: () => void;
  onAction: () => void;
  onDismiss?: () => void;
}

export function ConfirmDialog(props: Props) {
  const { open, title, text, keepLabel, actionLabel, destructive = true, onKeep, onAction } = props;
  const onDismiss = props.onDismiss ?? onKeep;
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onDismiss()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <AlertDialog.Content className="fixed left-1/2 top-1/2 z-50 w-[min(28rem,90vw)] -translate-x-1/2 -translate-y-1/2 rounded-lg border border-border bg-card p-6 text-card-foreground shadow-lg">
          <AlertDialog.Title className="text-lg font-semibold">{title}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{text}</AlertDialog.Description>
          <div className="mt-5 flex justify-end gap-2">
            <button type="button" className="rounded-md border border-border px-4 py-2 text-sm" onClick={onKeep}>
              {keepLabel}
            </button>
            <button
              type="button"
              className={`rounded-md px-4 py-2 text-sm font-medium ${
                destructive ? 'bg-destructive text-destructive-foreground' : 'bg-primary text-primary-foreground'
              }`}
              onClick={onAction}
            >
              {actionLabel}
            </button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
