// "Sign Out" (this computer) and "Sign Out of All Devices" (after asking);
// both land on sign-in whatever the backend answered.
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { useNavigate } from 'react-router';
import { consumeIntendedPath } from '../../lib/safePath';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { useAuth } from '../session';
import { dangerButton } from './FormDialog';

export function SignOutButtons() {
  const { signOut, signOutAllDevices } = useAuth();
  const navigate = useNavigate();
  const toSignIn = () => {
    // A sign-out asked for here is no detour: the next sign-in starts on projects, not back on this page.
    consumeIntendedPath();
    void navigate('/auth', { replace: true });
  };

  const signOutHere = async () => {
    try {
      await signOut();
    } catch (error) {
      console.error('Sign-out error:', error);
    }
    toSignIn();
  };
  const signOutEverywhere = async () => {
    try {
      await signOutAllDevices();
      toast.success('Signed out on all devices');
    } catch (error) {
      toast.error(getUserMessage(error));
    }
    toSignIn();
  };

  return (
    <div className="flex flex-wrap gap-2">
      <button type="button" className="rounded-md border border-border px-4 py-2" onClick={() => void signOutHere()}>
        Sign Out
      </button>
      <AlertDialog.Root>
        <AlertDialog.Trigger className="rounded-md border border-border px-4 py-2">
          Sign Out of All Devices
        </AlertDialog.Trigger>
        <AlertDialog.Portal>
          <AlertDialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
          <AlertDialog.Content className="fixed left-1/2 top-1/2 z-50 flex w-full max-w-sm -translate-x-1/2 -translate-y-1/2 flex-col gap-3 rounded-lg bg-background p-6">
            <AlertDialog.Title className="font-semibold">Sign out everywhere?</AlertDialog.Title>
            <AlertDialog.Description className="text-sm text-muted-foreground">
              Every device signed in to your account will have to sign in again.
            </AlertDialog.Description>
            <div className="flex justify-end gap-2">
              <AlertDialog.Cancel className="rounded-md border border-border px-4 py-2">Cancel</AlertDialog.Cancel>
              <AlertDialog.Action className={dangerButton} onClick={() => void signOutEverywhere()}>
                Sign out everywhere
              </AlertDialog.Action>
            </div>
          </AlertDialog.Content>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </div>
  );
}
