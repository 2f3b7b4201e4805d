// The account page ("/profile"): the user, account, appearance, e-mail
// preferences, privacy (analytics, retention, the recordings folder on the
// desktop, private mode), support, sign-out and the danger zone.
import { useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { useTheme } from '../../app/theme';
import { isAnalyticsOptedOut, setAnalyticsOptOut } from '../../lib/analytics';
import { displayNameOf, initialsOf } from '../../lib/userNames';
import { RecordingsFolderCard, UploadedRecordingsCard } from '../library';
import { usePlatform } from '../platform';
import { useAuth } from '../session';
import { AuthenticatorSettings } from './AuthenticatorSettings';
import { ChangePasswordDialog } from './ChangePasswordDialog';
import { DeleteAccountDialog } from './DeleteAccountDialog';
import { dangerButton } from './FormDialog';
import { MarketingSwitch } from './MarketingSwitch';
import { BugReportDialog, FeedbackDialog } from './SupportDialogs';
import { accountHasPassword } from './model';
import { SignOutButtons } from './SignOutButtons';
import { useRestartTour } from './useRestartTour';

function Card({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-lg border border-border p-4" aria-label={title}>
      {title && <h2 className="text-lg font-semibold">{title}</h2>}
      {children}
    </section>
  );
}

const THEME_WORDS = { light: 'Light', dark: 'Dark', system: 'System' } as const;

export function ProfileScreen({ privateModeSettings }: { privateModeSettings?: ReactNode }) {
  useFirstScreenMark();
  const { user } = useAuth();
  const { theme } = useTheme();
  const { isDesktop } = usePlatform();
  const navigate = useNavigate();
  const { restartTour } = useRestartTour();
  const [analyticsOn, setAnalyticsOn] = useState(() => !isAnalyticsOptedOut());
  if (!user) return null;

  return (
    <div data-screen="Profile" className="mx-auto flex max-w-2xl flex-col gap-4 p-6">
      <h1 className="text-2xl font-bold">Profile</h1>
      <Card>
        <div className="flex items-center gap-3">
          <span className="flex h-12 w-12 items-center justify-center rounded-full bg-primary text-lg font-semibold text-primary-foreground">
            {initialsOf(user.fullName, user.email)}
          </span>
          <div>
            <p className="font-medium">{displayNameOf(user.fullName, user.email)}</p>
            <p className="text-sm text-muted-foreground">{user.email}</p>
          </div>
        </div>
      </Card>
      <Card title="Account">
        <ChangePasswordDialog
          trigger={<button className="self-start rounded-md border border-border px-4 py-2">Change Password</button>}
        />
        <AuthenticatorSettings />
      </Card>
      <Card title="Appearance">
        <p className="text-sm">
          Theme: <span>{THEME_WORDS[theme]}</span>
        </p>
      </Card>
      <Card title="Email preferences">
        <MarketingSwitch userId={user.id} />
      </Card>
      <Card title="Privacy">
        <label className="flex items-start gap-2 text-sm">
          <input
            type="checkbox"
            role="switch"
            checked={analyticsOn}
            onChange={(e) => {
              const on = e.target.checked;
              setAnalyticsOptOut(!on);
              setAnalyticsOn(on);
              toast.success(on ? 'Usage analytics turned on' : 'Usage analytics turned off');
            }}
          />
          <span>
            Share usage analytics
            <span className="block text-muted-foreground">
              Anonymous product usage to help improve the app. Never your recordings or transcripts.
            </span>
          </span>
        </label>
        <UploadedRecordingsCard userId={user.id} />
        {isDesktop && <RecordingsFolderCard />}
        <div data-testid="private-mode-settings">
          {privateModeSettings ?? (
            <div className="rounded-md border border-dashed border-border p-3 text-sm">
              <p className="font-medium">Private mode</p>
              <p className="text-muted-foreground">Transcription on this computer can be set up here soon.</p>
            </div>
          )}
        </div>
      </Card>
      <Card title="Support">
        <div className="flex flex-wrap gap-2">
          <FeedbackDialog
            trigger={<button className="rounded-md border border-border px-4 py-2">Send Feedback</button>}
          />
          <BugReportDialog
            trigger={<button className="rounded-md border border-border px-4 py-2">Report a Bug</button>}
          />
          <button
            type="button"
            className="rounded-md border border-border px-4 py-2"
            onClick={() => void navigate('/faq')}
          >
            Help &amp; FAQ
          </button>
          <button
            type="button"
            className="rounded-md border border-border px-4 py-2"
            onClick={() => void restartTour()}
          >
            Replay guided tour
          </button>
        </div>
      </Card>
      <Card>
        <SignOutButtons />
      </Card>
      <Card title="Danger Zone">
        <DeleteAccountDialog
          hasPassword={accountHasPassword(user.providers)}
          trigger={<button className={`self-start ${dangerButton}`}>Delete Account</button>}
        />
      </Card>
    </div>
  );
}
