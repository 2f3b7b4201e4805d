// "/reset-password": the new password after a reset link. The link's
// session comes either from "/auth/confirm" or, for a reset asked for in this
// window, from the "code" the link hands back (exchanged once). Without a
// session the link has expired; with one, the new password under the policy,
// twice, then on to projects.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { supabase } from '../../backend';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { useAuth } from '../session';
import { getAuthErrorMessage } from './authErrors';
import { Field } from './Field';
import { LinkProblem } from './LinkProblem';
import { PasswordChecklist } from './PasswordChecklist';
import { newPasswordProblem } from './passwordPolicy';

export const RESET_LINK_EXPIRED_TEXT =
  'This reset link is invalid or has expired. Ask for a new one from the sign-in screen.';

/** The link's one-time code exchanged for a session; answers whether that failed. */
function useResetCode(code: string | null): { exchanging: boolean; failed: boolean } {
  const [state, setState] = useState({ exchanging: code !== null, failed: false });
  const sent = useRef(false);
  useEffect(() => {
    if (!code || sent.current) return;
    sent.current = true;
    void supabase.auth.exchangeCodeForSession(code).then(
      ({ error }) => {
        if (error) console.warn('[Auth] The reset link could not be exchanged:', error);
        setState({ exchanging: false, failed: Boolean(error) });
      },
      (error: unknown) => {
        console.warn('[Auth] The reset link could not be exchanged:', error);
        setState({ exchanging: false, failed: true });
      },
    );
  }, [code]);
  return state;
}

export function ResetPasswordScreen() {
  useFirstScreenMark();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const { user, loading } = useAuth();
  const link = useResetCode(params.get('code'));
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = newPasswordProblem(next, confirm);
    if (problem) return void toast.error(problem.title, { description: problem.description });
    setBusy(true);
    try {
      const { error } = await supabase.auth.updateUser({ password: next });
      if (error) throw error;
      toast.success('Password updated', { description: 'Your password has been changed successfully.' });
      void navigate('/projects', { replace: true });
    } catch (error) {
      toast.error('Failed to update password', { description: getAuthErrorMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  if (loading || link.exchanging)
    return (
      <main data-screen="Reset password" className="flex min-h-screen items-center justify-center p-6">
        <h1 className="text-2xl font-semibold">Reset password</h1>
      </main>
    );
  if (link.failed || !user)
    return <LinkProblem screen="Reset password" title="Reset password" reason={RESET_LINK_EXPIRED_TEXT} />;
  return (
    <main data-screen="Reset password" className="flex min-h-screen items-center justify-center p-6">
      <form
        className="flex w-full max-w-sm flex-col gap-4"
        onSubmit={(e) => void submit(e)}
        aria-label="Reset password"
      >
        <h1 className="text-2xl font-semibold">Reset password</h1>
        <p className="text-sm text-muted-foreground">Choose a new password for {user.email}.</p>
        <Field
          label="New Password"
          type="password"
          autoComplete="new-password"
          value={next}
          onChange={(e) => setNext(e.target.value)}
        />
        <PasswordChecklist password={next} />
        <Field
          label="Confirm New Password"
          type="password"
          autoComplete="new-password"
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <button
          type="submit"
          disabled={busy}
          className="rounded-md bg-primary px-4 py-2 font-medium text-primary-foreground disabled:opacity-60"
        >
          Update password
        </button>
      </form>
    </main>
  );
}
