// The "Sign Up" tab: name, e-mail, a new password under the policy, the
// optional product-news consent, and "Create Account".
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { useAuth } from '../session';
import { getAuthErrorMessage } from './authErrors';
import { emailProblem } from './emailAddress';
import { Field } from './Field';
import { PasswordChecklist } from './PasswordChecklist';
import { passwordProblem, POLICY_FAILED_TITLE } from './passwordPolicy';

export function SignUpForm({ onCreated }: { onCreated: (email: string) => void }) {
  const { signUp } = useAuth();
  const [fullName, setFullName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [marketingOptIn, setMarketingOptIn] = useState(false);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const addressProblem = emailProblem(email);
    if (addressProblem) {
      toast.error('Invalid email', { description: addressProblem });
      return;
    }
    const problem = passwordProblem(password);
    if (problem) {
      toast.error(POLICY_FAILED_TITLE, { description: problem });
      return;
    }
    setBusy(true);
    try {
      await signUp({ email: email.trim(), password, fullName: fullName.trim(), marketingOptIn });
      toast.success('Account created successfully!');
      onCreated(email.trim());
    } catch (error) {
      toast.error('Signup failed', { description: getAuthErrorMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)} aria-label="Sign Up">
      <Field label="Full Name" autoComplete="name" value={fullName} onChange={(e) => setFullName(e.target.value)} />
      <Field label="Email" type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
      <Field
        label="Password"
        type="password"
        autoComplete="new-password"
        value={password}
        onChange={(e) => setPassword(e.target.value)}
      />
      <PasswordChecklist password={password} />
      <label className="flex items-start gap-2 text-sm">
        <input type="checkbox" checked={marketingOptIn} onChange={(e) => setMarketingOptIn(e.target.checked)} />
        <span>Send me product news, tips, and occasional offers. Optional — you can unsubscribe anytime.</span>
      </label>
      <button
        type="submit"
        disabled={busy}
        className="rounded-md bg-primary px-4 py-2 font-medium text-primary-foreground disabled:opacity-60"
      >
        Create Account
      </button>
    </form>
  );
}
