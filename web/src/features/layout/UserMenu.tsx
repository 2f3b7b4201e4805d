// The user menu: the address, the account page, support, account settings,
// the admin console for staff, and sign-out (which lands on sign-in whatever
// the backend answered).
import { useState } from 'react';
import * as Menu from '@radix-ui/react-dropdown-menu';
import { useNavigate } from 'react-router';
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

type Dialog = 'password' | 'delete' | 'feedback' | 'feature' | 'bug';
/** What a submenu entry does: open a dialog, go to a path, or one of the menu's own actions. */
type Action = { dialog: Dialog } | { path: string } | { run: 'whats-new' | 'restart-tour' };

/** The two submenus, in the order they show. */
const SUBMENUS: { label: string; entries: { label: string; action: Action }[] }[] = [
  {
    label: 'Support & Feedback',
    entries: [
      { label: 'Send feedback', action: { dialog: 'feedback' } },
      { label: 'Request a feature', action: { dialog: 'feature' } },
      { label: 'Report a bug', action: { dialog: 'bug' } },
      { label: 'User Guide', action: { path: '/help' } },
      { label: 'FAQ', action: { path: '/faq' } },
      { label: "What's new", action: { run: 'whats-new' } },
      { label: 'Restart Tour', action: { run: 'restart-tour' } },
    ],
  },
  {
    label: 'Account Settings',
    entries: [
      { label: 'Change Password', action: { dialog: 'password' } },
      { label: 'Delete Account', action: { dialog: 'delete' } },
    ],
  },
];

const item = 'cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-muted';
const panel = 'z-50 min-w-[12rem] rounded-md border border-border bg-background p-1 shadow-md';

export function UserMenu({ onWhatsNew }: { onWhatsNew: () => void }) {
  const { user, signOut } = useAuth();
  const { isStaff } = useUserRole();
  const navigate = useNavigate();
  const { restartTour } = useRestartTour();
  const [dialog, setDialog] = useState<Dialog | null>(null);

  const dialogProps = (name: Dialog) => ({
    open: dialog === name,
    onOpenChange: (open: boolean) => setDialog(open ? name : null),
  });
  const choose = (action: Action) => {
    if ('dialog' in action) setDialog(action.dialog);
    else if ('path' in action) void navigate(action.path);
    else if (action.run === 'whats-new') onWhatsNew();
    else void restartTour();
  };

  const signOutNow = async () => {
    try {
      await signOut();
    } catch (error) {
      console.error('Sign-out error:', error);
    }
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
            {SUBMENUS.map((submenu) => (
              <Menu.Sub key={submenu.label}>
                <Menu.SubTrigger className={item}>{submenu.label}</Menu.SubTrigger>
                <Menu.Portal>
                  <Menu.SubContent className={panel}>
                    {submenu.entries.map((entry) => (
                      <Menu.Item key={entry.label} className={item} onSelect={() => choose(entry.action)}>
                        {entry.label}
                      </Menu.Item>
                    ))}
                  </Menu.SubContent>
                </Menu.Portal>
              </Menu.Sub>
            ))}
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
      <FeedbackDialog {...dialogProps('feedback')} />
      <FeatureRequestDialog {...dialogProps('feature')} />
      <BugReportDialog {...dialogProps('bug')} />
      <ChangePasswordDialog {...dialogProps('password')} />
      <DeleteAccountDialog {...dialogProps('delete')} hasPassword={accountHasPassword(user?.providers)} />
    </>
  );
}
