// The frame of the account dialogs: a trigger supplied by the caller, a
// title, a description and the form.
import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';

interface Props {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  title: string;
  description: ReactNode;
  children: ReactNode;
}

export function FormDialog({ trigger, open, onOpenChange, title, description, children }: Props) {
  return (
    <Dialog.Root {...(open === undefined ? {} : { open })} {...(onOpenChange ? { onOpenChange } : {})}>
      {trigger && <Dialog.Trigger asChild>{trigger}</Dialog.Trigger>}
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 flex w-full max-w-md -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
          <Dialog.Description asChild>
            <div className="text-sm text-muted-foreground">{description}</div>
          </Dialog.Description>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export const inputClass = 'w-full rounded-md border border-input bg-background px-3 py-2 text-sm';
export const primaryButton = 'rounded-md bg-primary px-4 py-2 text-primary-foreground disabled:opacity-60';
export const dangerButton = 'rounded-md bg-red-600 px-4 py-2 text-white disabled:opacity-60';
