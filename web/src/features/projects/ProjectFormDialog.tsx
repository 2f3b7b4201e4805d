// The create / edit dialog of a project: a required name and an optional description.
import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { FormFooter } from '../../components/FormFooter';

export function ProjectFormDialog(props: {
  open: boolean;
  title: string;
  submitLabel: string;
  initial?: { name: string; description: string | null } | undefined;
  onSubmit: (draft: { name: string; description: string | null }) => Promise<void>;
  onOpenChange: (open: boolean) => void;
}) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (props.open) {
      setName(props.initial?.name ?? '');
      setDescription(props.initial?.description ?? '');
    }
  }, [props.open, props.initial]);
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    if (!name.trim()) return;
    setBusy(true);
    try {
      await props.onSubmit({ name: name.trim(), description: description.trim() || null });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog.Root open={props.open} onOpenChange={props.onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 w-[28rem] max-w-[90vw] -translate-x-1/2 -translate-y-1/2 rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">{props.title}</Dialog.Title>
          <Dialog.Description className="sr-only">{props.title}</Dialog.Description>
          <form onSubmit={(e) => void submit(e)} className="mt-4 flex flex-col gap-3">
            <label className="flex flex-col gap-1 text-sm">
              Project Name
              <input
                name="project-name"
                required
                value={name}
                onChange={(e) => setName(e.target.value)}
                placeholder="e.g., Product Launch Q1"
                className="rounded border bg-transparent px-2 py-1.5"
              />
            </label>
            <label className="flex flex-col gap-1 text-sm">
              Description (optional)
              <textarea
                name="project-description"
                value={description}
                onChange={(e) => setDescription(e.target.value)}
                placeholder="Brief description of the project..."
                className="rounded border bg-transparent px-2 py-1.5"
              />
            </label>
            <FormFooter
              onCancel={() => props.onOpenChange(false)}
              submitDisabled={busy || !name.trim()}
              submitLabel={props.submitLabel}
            />
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
