// The forgotten-password dialog: sends a reset link to the given address.
// The answer is the same whether or not the address has an account.
import { useState, type FormEvent } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { toast } from 'sonner';
import { supabase } from '../../backend';
import { getAuthErrorMessage } from './authErrors';
import { emailProblem } from './emailAddress';
import { Field } from './Field';

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  initialEmail: string;
}

export function ForgotPasswordDialog({ open, onOpenChange, initialEmail }: Props) {
  const [email, setEmail] = useState(initialEmail);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const problem = emailProblem(email);
    if (problem) {
      toast.error('Invalid email', { description: problem });
      return;
    }
    setBusy(true);
    try {
      const { error } = await supabase.auth.resetPasswordForEmail(email.trim(), {
        redirectTo: `${window.location.origin}/reset-password`,
      });
      if (error) throw error;
      toast.success('Check your email', {
        description: 'If an account exists for this address, a reset link is on its way.',
      });
      onOpenChange(false);
    } catch (error) {
      toast.error('Could not send the reset link', { description: getAuthErrorMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 w-full max-w-sm -translate-x-1/2 -translate-y-1/2 rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">Reset your password</Dialog.Title>
          <Dialog.Description className="mb-4 text-sm text-muted-foreground">
            Enter your email and we will send you a link to choose a new password.
          </Dialog.Description>
          <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
            <Field label="Email" type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
            <div className="flex justify-end gap-2">
              <Dialog.Close className="rounded-md border border-border px-4 py-2">Cancel</Dialog.Close>
              <button
                type="submit"
                disabled={busy}
                className="rounded-md bg-primary px-4 py-2 text-primary-foreground disabled:opacity-60"
              >
                Send reset link
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
