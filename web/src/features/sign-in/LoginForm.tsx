// The "Login" tab: e-mail and password (the sign-in form only needs a
// non-empty password), the forgotten-password link and "Sign In". Where the
// user goes afterwards is the screen's decision, made when the user arrives,
// never when this form's request settles (which can be after the user moved on).
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { useAuth } from '../session';
import { emailProblem } from './emailAddress';
import { Field } from './Field';
import { ForgotPasswordDialog } from './ForgotPasswordDialog';

export function LoginForm() {
  const { signIn } = useAuth();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [forgotOpen, setForgotOpen] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = emailProblem(email);
    if (problem) {
      toast.error('Invalid email', { description: problem });
      return;
    }
    setBusy(true);
    try {
      await signIn(email.trim(), password);
      toast.success('Welcome back!');
    } catch (error) {
      toast.error('Login failed', { description: getUserMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)} aria-label="Login">
      <Field label="Email" type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
      <Field
        label="Password"
        type="password"
        autoComplete="current-password"
        required
        value={password}
        onChange={(e) => setPassword(e.target.value)}
      />
      <button type="button" className="self-end text-sm text-primary underline" onClick={() => setForgotOpen(true)}>
        Forgot password?
      </button>
      <button
        type="submit"
        disabled={busy || password.length === 0}
        className="rounded-md bg-primary px-4 py-2 font-medium text-primary-foreground disabled:opacity-60"
      >
        Sign In
      </button>
      <ForgotPasswordDialog open={forgotOpen} onOpenChange={setForgotOpen} initialEmail={email} />
    </form>
  );
}
