// "/auth/confirm": finishes a mailed link (the sign-up confirmation, or a
// password reset) whose token arrives as "token_hash" with its "type". The
// token is verified once; a confirmed address goes on to projects, a reset
// to the new-password form. A used or expired link says so.
import { useEffect, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { supabase, type EmailOtpType } from '../../backend';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { getAuthErrorMessage } from './authErrors';
import { LinkProblem } from './LinkProblem';

const LINK_TYPES: readonly EmailOtpType[] = ['signup', 'email', 'recovery', 'invite', 'magiclink', 'email_change'];
export const INVALID_LINK_TEXT = 'This link is invalid or has expired. Request a new email and use the newest link.';

const linkType = (value: string | null): EmailOtpType | null => LINK_TYPES.find((t) => t === value) ?? null;

export function AuthConfirmScreen() {
  useFirstScreenMark();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const tokenHash = params.get('token_hash');
  const type = linkType(params.get('type'));
  const [problem, setProblem] = useState<string | null>(tokenHash && type ? null : INVALID_LINK_TEXT);
  // A mailed token works once: it is sent once per screen, however often the effect runs.
  const sent = useRef(false);

  useEffect(() => {
    if (!tokenHash || !type || sent.current) return;
    sent.current = true;
    void (async () => {
      try {
        const { error } = await supabase.auth.verifyOtp({ token_hash: tokenHash, type });
        if (error) throw error;
        if (type === 'recovery') {
          void navigate('/reset-password', { replace: true });
          return;
        }
        toast.success('Email confirmed', { description: 'Your account is ready.' });
        void navigate('/projects', { replace: true });
      } catch (error) {
        console.warn('[Auth] A mailed link could not be verified:', error);
        const code = (error as { code?: unknown }).code;
        setProblem(code === 'otp_expired' ? INVALID_LINK_TEXT : getAuthErrorMessage(error));
      }
    })();
  }, [tokenHash, type, navigate]);

  if (problem) return <LinkProblem screen="Confirm sign-in" title="That link did not work" reason={problem} />;
  return (
    <main data-screen="Confirm sign-in" className="flex min-h-screen items-center justify-center p-6">
      <h1 className="text-2xl font-semibold">Confirming…</h1>
    </main>
  );
}
