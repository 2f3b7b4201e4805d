// The confirmation of a checked file: its preview, the conversion note, and
// the meeting title prefilled from the file name. Every way out other than
// "Import & Transcribe" cancels the import, once.
import { useEffect, useRef, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { AudioImportPreview } from './AudioImportPreview';
import { titleFromFileName, type ImportFileMetadata } from './model';

interface Props {
  open: boolean;
  file: File | null;
  metadata: ImportFileMetadata | null;
  onConfirm: (meetingTitle: string) => void | Promise<void>;
  onCancel: () => void;
}

export function AudioImportDialog({ open, file, metadata, onConfirm, onCancel }: Props) {
  const prefilled = metadata ? titleFromFileName(metadata.fileName) : '';
  const [title, setTitle] = useState(prefilled);
  const [confirming, setConfirming] = useState(false);
  const settled = useRef(false);

  useEffect(() => {
    if (!open) return;
    settled.current = false;
    setTitle(prefilled);
    setConfirming(false);
  }, [open, prefilled]);

  const cancel = () => {
    if (settled.current) return;
    settled.current = true;
    onCancel();
  };
  const confirm = async () => {
    if (settled.current) return;
    settled.current = true;
    setConfirming(true);
    try {
      await onConfirm(title.trim() === '' ? prefilled : title);
    } finally {
      setConfirming(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && cancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 w-[min(32rem,92vw)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">Import Audio File</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">
            Review and confirm before importing this audio file.
          </Dialog.Description>
          {file && metadata && <AudioImportPreview file={file} metadata={metadata} />}
          {metadata?.needsConversion && (
            <p className="text-sm">
              {`This file will be converted from ${metadata.formatLabel} to a compatible format during processing. This may take slightly longer than usual.`}
            </p>
          )}
          <div className="space-y-1">
            <label htmlFor="import-meeting-title" className="text-sm font-medium">
              Meeting Title <span className="text-muted-foreground">(optional)</span>
            </label>
            <input
              id="import-meeting-title"
              value={title}
              placeholder={prefilled}
              onChange={(e) => setTitle(e.target.value)}
              className="w-full rounded-md border border-border bg-background px-3 py-2"
            />
          </div>
          <div className="flex justify-end gap-2">
            <button type="button" onClick={cancel} className="rounded-md border border-border px-4 py-2">
              Cancel
            </button>
            <button
              type="button"
              onClick={() => void confirm()}
              disabled={confirming}
              className="rounded-md bg-primary px-4 py-2 text-primary-foreground disabled:opacity-50"
            >
              {confirming ? 'Importing...' : 'Import & Transcribe'}
            </button>
          </div>
          <Dialog.Close asChild>
            <button type="button" aria-label="Close" className="absolute right-4 top-4">
              <X aria-hidden className="h-4 w-4" />
            </button>
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
