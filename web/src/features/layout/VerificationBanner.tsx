// The e-mail verification banner above the header while the signed-in
// user's address is unconfirmed: not dismissable for a new account, hidden
// for the browser session once dismissed otherwise; resending has a cooldown.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { useAuth } from '../session';
import { verificationBanner } from './model';

export const BANNER_DISMISSED_KEY = 'email_verification_banner_dismissed';
const COOLDOWN_S = 60;

const dismissedThisSession = () => {
  try {
    return window.sessionStorage.getItem(BANNER_DISMISSED_KEY) === 'true';
  } catch {
    return false;
  }
};

export function VerificationBanner({ createdAt }: { createdAt: string | null }) {
  const { user, isEmailVerified, resendVerificationEmail } = useAuth();
  const [dismissed, setDismissed] = useState(dismissedThisSession);
  const [cooldown, setCooldown] = useState(0);
  useEffect(() => {
    if (cooldown <= 0) return;
    const timer = setTimeout(() => setCooldown((s) => s - 1), 1000);
    return () => clearTimeout(timer);
  }, [cooldown]);

  const kind = verificationBanner({
    signedIn: user !== null,
    verified: isEmailVerified,
    createdAt,
    dismissed,
    now: Date.now(),
  });
  if (kind === 'none') return null;

  const resend = async () => {
    try {
      await resendVerificationEmail();
      toast.success('Verification email sent', { description: 'Please check your inbox and spam folder.' });
      setCooldown(COOLDOWN_S);
    } catch (error) {
      toast.error("Couldn't send the verification email", {
        description: getUserMessage(error, 'Try again in a moment.'),
      });
    }
  };
  return (
    <div
      role="status"
      className="flex items-center gap-3 bg-amber-500/15 px-4 py-2 text-sm"
      data-testid="verification-banner"
    >
      <div className="flex-1">
        <p className="font-medium">
          {kind === 'new-account'
            ? 'Almost there! Verify your email to unlock all features'
            : 'Please verify your email to unlock all features'}
        </p>
        <p className="text-muted-foreground">
          {kind === 'new-account'
            ? 'Creating projects and meetings requires email verification'
            : 'Check your inbox for a verification link from us'}
        </p>
      </div>
      <button
        type="button"
        disabled={cooldown > 0}
        className="underline disabled:opacity-60"
        onClick={() => void resend()}
      >
        {cooldown > 0 ? `Resend in ${cooldown}s` : 'Resend verification email'}
      </button>
      {kind === 'reminder' && (
        <button
          type="button"
          aria-label="Dismiss banner"
          onClick={() => {
            try {
              window.sessionStorage.setItem(BANNER_DISMISSED_KEY, 'true');
            } catch {
              /* hidden for this view only */
            }
            setDismissed(true);
          }}
        >
          ×
        </button>
      )}
    </div>
  );
}
