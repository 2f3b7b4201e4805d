// Why a chosen file cannot be imported, with the way forward.
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import type { ImportValidationError } from './model';

interface Props {
  open: boolean;
  error: ImportValidationError | null;
  onTryAnother: () => void;
  onGotIt: () => void;
  onClose: () => void;
}

export function AudioImportErrorDialog({ open, error, onTryAnother, onGotIt, onClose }: Props) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 bg-black/50" />
        <AlertDialog.Content className="fixed left-1/2 top-1/2 w-[min(28rem,92vw)] -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-lg bg-background p-6 shadow-lg">
          <AlertDialog.Title className="text-lg font-semibold">Cannot Import File</AlertDialog.Title>
          <AlertDialog.Description className="sr-only">File import validation error</AlertDialog.Description>
          {error && (
            <div className="space-y-1">
              <p className="font-medium">{error.title}</p>
              <p className="text-sm">{error.description}</p>
              <p className="text-sm text-muted-foreground">{error.suggestion}</p>
            </div>
          )}
          <div className="flex justify-end gap-2">
            <AlertDialog.Cancel asChild>
              <button type="button" onClick={onTryAnother} className="rounded-md border border-border px-4 py-2">
                Try a Different File
              </button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <button
                type="button"
                onClick={onGotIt}
                className="rounded-md bg-primary px-4 py-2 text-primary-foreground"
              >
                Got It
              </button>
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
