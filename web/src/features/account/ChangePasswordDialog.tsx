// "Change Password": the current password first (the account signs in with
// it again before anything changes, so an unattended signed-in window cannot
// take the account over), then the new one under the policy, twice.
import { useState, type FormEvent, type ReactNode } from 'react';
import { toast } from 'sonner';
import { supabase } from '../../backend';
import { useAuth } from '../session';
import { getAuthErrorMessage, newPasswordProblem, PasswordChecklist } from '../sign-in';
import { FormDialog, primaryButton } from './FormDialog';
import { LabelledField } from './LabelledField';

export const CURRENT_PASSWORD_WRONG_TEXT = 'Your current password is not correct.';

export function ChangePasswordDialog({
  trigger,
  open,
  onOpenChange,
}: {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}) {
  const { user } = useAuth();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);
  const [innerOpen, setInnerOpen] = useState(false);
  const isOpen = open ?? innerOpen;
  const setOpen = (value: boolean) => {
    if (!value) {
      setCurrent('');
      setNext('');
      setConfirm('');
    }
    (onOpenChange ?? setInnerOpen)(value);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = newPasswordProblem(next, confirm);
    if (problem) return void toast.error(problem.title, { description: problem.description });
    if (!user?.email) return void toast.error('Failed to update password', { description: 'No email address found' });
    setBusy(true);
    try {
      const again = await supabase.auth.signInWithPassword({ email: user.email, password: current });
      if (again.error) throw Object.assign(new Error(CURRENT_PASSWORD_WRONG_TEXT), { reauth: true });
      const { error } = await supabase.auth.updateUser({ password: next });
      if (error) throw error;
      toast.success('Password updated', { description: 'Your password has been changed successfully.' });
      setOpen(false);
    } catch (error) {
      const reauth = (error as { reauth?: boolean }).reauth;
      toast.error('Failed to update password', {
        description: reauth ? CURRENT_PASSWORD_WRONG_TEXT : getAuthErrorMessage(error),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog
      trigger={trigger}
      open={isOpen}
      onOpenChange={setOpen}
      title="Change Password"
      description="Enter your new password below. Use at least 8 characters with mixed case, a number, and a symbol."
    >
      <form className="flex flex-col gap-3" onSubmit={(e) => void submit(e)} aria-label="Change Password">
        <LabelledField
          label="Current Password"
          type="password"
          autoComplete="current-password"
          value={current}
          onValueChange={setCurrent}
        />
        <LabelledField
          label="New Password"
          type="password"
          autoComplete="new-password"
          value={next}
          onValueChange={setNext}
        />
        <PasswordChecklist password={next} />
        <LabelledField
          label="Confirm New Password"
          type="password"
          autoComplete="new-password"
          value={confirm}
          onValueChange={setConfirm}
        />
        <button type="submit" className={primaryButton} disabled={busy || current.length === 0}>
          Change Password
        </button>
      </form>
    </FormDialog>
  );
}
