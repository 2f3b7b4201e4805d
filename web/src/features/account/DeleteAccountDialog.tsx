// "Delete Account": typed confirmation, and the password for an account that
// has one; the backend's "delete-account" function does the deleting.
import { useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage, invokeEdgeFunction } from '../../backend';
import { useAuth } from '../session';
import { dangerButton, FormDialog } from './FormDialog';
import { LabelledField } from './LabelledField';
import { canDeleteAccount } from './model';

export function DeleteAccountDialog({
  trigger,
  hasPassword,
  open,
  onOpenChange,
}: {
  trigger?: ReactNode;
  hasPassword: boolean;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}) {
  const { signOut } = useAuth();
  const navigate = useNavigate();
  const [confirmation, setConfirmation] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);

  const remove = async () => {
    setBusy(true);
    try {
      const answer = await invokeEdgeFunction<{ error?: string }>('delete-account', hasPassword ? { password } : {});
      if (answer && typeof answer === 'object' && answer.error) throw new Error(answer.error);
      toast.success('Account deleted', { description: 'Your account has been permanently deleted.' });
      await signOut().catch((error: unknown) => console.error('Sign-out error:', error));
      void navigate('/', { replace: true });
    } catch (error) {
      toast.error("Couldn't delete your account", {
        description: getUserMessage(error, 'Something went wrong. Try again, or contact support.'),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog
      trigger={trigger}
      {...(open === undefined ? {} : { open })}
      {...(onOpenChange ? { onOpenChange } : {})}
      title="Delete Account"
      description={
        <>
          <p>This action is permanent and cannot be undone. It will delete:</p>
          <ul className="ml-4 list-disc">
            <li>All projects and meetings</li>
            <li>All meeting documents and transcripts</li>
            <li>All action items, decisions and risks</li>
          </ul>
        </>
      }
    >
      <LabelledField label="Type DELETE to confirm" value={confirmation} onValueChange={setConfirmation} />
      {hasPassword && (
        <LabelledField label="Enter your password" type="password" value={password} onValueChange={setPassword} />
      )}
      <button
        type="button"
        className={dangerButton}
        disabled={busy || !canDeleteAccount({ confirmation, hasPassword, password })}
        onClick={() => void remove()}
      >
        Delete My Account
      </button>
    </FormDialog>
  );
}
