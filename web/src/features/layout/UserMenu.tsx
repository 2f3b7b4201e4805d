// The user menu: the address, the account page, support, account settings,
// the admin console for staff, and sign-out (which lands on sign-in whatever
// the backend answered).
import { useState } from 'react';
import * as Menu from '@radix-ui/react-dropdown-menu';
import { useNavigate } from 'react-router';
import { consumeIntendedPath } from '../../lib/safePath';
import {
  BugReportDialog,
  ChangePasswordDialog,
  DeleteAccountDialog,
  FeatureRequestDialog,
  FeedbackDialog,
  accountHasPassword,
  useRestartTour,
} from '../account';
import { useAuth, useUserRole } from '../session';
import { initialsOf } from '../../lib/userNames';

const item = 'cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-muted';
const panel = 'z-50 min-w-[12rem] rounded-md border border-border bg-background p-1 shadow-md';

export function UserMenu({ onWhatsNew }: { onWhatsNew: () => void }) {
  const { user, signOut } = useAuth();
  const { isStaff } = useUserRole();
  const navigate = useNavigate();
  const { restartTour } = useRestartTour();
  const [dialog, setDialog] = useState<'password' | 'delete' | 'feedback' | 'feature' | 'bug' | null>(null);

  const signOutNow = async () => {
    try {
      await signOut();
    } catch (error) {
      console.error('Sign-out error:', error);
    }
    // A sign-out asked for is no detour: the next sign-in starts on projects.
    consumeIntendedPath();
    void navigate('/auth', { replace: true });
  };

  return (
    <>
      <Menu.Root>
        <Menu.Trigger
          aria-label="User menu"
          className="flex h-9 w-9 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground"
        >
          {initialsOf(user?.fullName, user?.email)}
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Content align="end" className={panel}>
            <Menu.Label className="px-2 py-1.5 text-xs text-muted-foreground">{user?.email}</Menu.Label>
            <Menu.Item className={item} onSelect={() => void navigate('/profile')}>
              Account &amp; Privacy
            </Menu.Item>
            <Menu.Sub>
              <Menu.SubTrigger className={item}>Support &amp; Feedback</Menu.SubTrigger>
              <Menu.Portal>
                <Menu.SubContent className={panel}>
                  <Menu.Item className={item} onSelect={() => setDialog('feedback')}>
                    Send feedback
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('feature')}>
                    Request a feature
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('bug')}>
                    Report a bug
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('feedback')}>
                    Send feedback
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('feature')}>
                    Request a feature
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('bug')}>
                    Report a bug
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => void navigate('/help')}>
                    User Guide
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => void navigate('/faq')}>
                    FAQ
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={onWhatsNew}>
                    What&apos;s new
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => void restartTour()}>
                    Restart Tour
                  </Menu.Item>
                </Menu.SubContent>
              </Menu.Portal>
            </Menu.Sub>
            <Menu.Sub>
              <Menu.SubTrigger className={item}>Account Settings</Menu.SubTrigger>
              <Menu.Portal>
                <Menu.SubContent className={panel}>
                  <Menu.Item className={item} onSelect={() => setDialog('password')}>
                    Change Password
                  </Menu.Item>
                  <Menu.Item className={item} onSelect={() => setDialog('delete')}>
                    Delete Account
                  </Menu.Item>
                </Menu.SubContent>
              </Menu.Portal>
            </Menu.Sub>
            {isStaff && (
              <Menu.Item className={item} onSelect={() => void navigate('/admin')}>
                Admin Panel
              </Menu.Item>
            )}
            <Menu.Separator className="my-1 h-px bg-border" />
            <Menu.Item className={item} onSelect={() => void signOutNow()}>
              Sign out
            </Menu.Item>
          </Menu.Content>
        </Menu.Portal>
      </Menu.Root>
      <FeedbackDialog open={dialog === 'feedback'} onOpenChange={(o: boolean) => setDialog(o ? 'feedback' : null)} />
      <FeatureRequestDialog
        open={dialog === 'feature'}
        onOpenChange={(o: boolean) => setDialog(o ? 'feature' : null)}
      />
      <BugReportDialog open={dialog === 'bug'} onOpenChange={(o: boolean) => setDialog(o ? 'bug' : null)} />
      <ChangePasswordDialog
        open={dialog === 'password'}
        onOpenChange={(o: boolean) => setDialog(o ? 'password' : null)}
      />
      <DeleteAccountDialog
        open={dialog === 'delete'}
        onOpenChange={(o: boolean) => setDialog(o ? 'delete' : null)}
        hasPassword={accountHasPassword(user?.providers)}
      />
    </>
  );
}
