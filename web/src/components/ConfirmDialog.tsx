// A yes/no question before a destructive or far-reaching action.
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { useRef } from 'react';

export function ConfirmDialog(props: {
  open: boolean;
  title: string;
  description: string;
  confirmLabel: string;
  cancelLabel?: string;
  onConfirm: () => void;
  /** Any close but the confirmation: Cancel, Escape. */
  onCancel?: () => void;
  onOpenChange: (open: boolean) => void;
}) {
  // The confirmation closes the dialog too; only the other ways out cancel.
  const confirmed = useRef(false);
  return (
    <AlertDialog.Root
      open={props.open}
      onOpenChange={(open) => {
        if (!open && !confirmed.current) props.onCancel?.();
        confirmed.current = false;
        props.onOpenChange(open);
      }}
    >
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 bg-black/50" />
        <AlertDialog.Content className="fixed left-1/2 top-1/2 w-[28rem] max-w-[90vw] -translate-x-1/2 -translate-y-1/2 rounded-lg bg-background p-6 shadow-lg">
          <AlertDialog.Title className="text-lg font-semibold">{props.title}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">
            {props.description}
          </AlertDialog.Description>
          <div className="mt-4 flex justify-end gap-2">
            <AlertDialog.Cancel className="rounded border px-3 py-1.5">
              {props.cancelLabel ?? 'Cancel'}
            </AlertDialog.Cancel>
            <AlertDialog.Action
              className="rounded bg-primary px-3 py-1.5 text-primary-foreground"
              onClick={() => {
                confirmed.current = true;
                props.onConfirm();
              }}
            >
              {props.confirmLabel}
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
