// The sign-in screen ("/auth"): provider buttons, then the "Login" and
// "Sign Up" tabs. A signed-in user is sent on once (to the path remembered
// before the sign-in redirect, else projects), however the user signed in.
import { useEffect, useRef, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import * as Tabs from '@radix-ui/react-tabs';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { consumeIntendedPath } from '../../lib/safePath';
import { useAuth } from '../session';
import { CheckEmailView } from './CheckEmailView';
import { LoginForm } from './LoginForm';
import { ProviderButtons } from './ProviderButtons';
import { SignUpForm } from './SignUpForm';

type Tab = 'login' | 'signup';

const tabClass =
  'flex-1 rounded-md px-3 py-1.5 text-sm font-medium data-[state=active]:bg-background data-[state=active]:shadow';

export function SignInScreen() {
  useFirstScreenMark();
  const { user, loading } = useAuth();
  const navigate = useNavigate();
  const [tab, setTab] = useState<Tab>('login');
  const [createdFor, setCreatedFor] = useState<string | null>(null);

  // The session announces the same user more than once (each refresh gives a
  // new user object, and the screen can stay shown while the next one loads):
  // only the first announcement decides, so no later one overrides it.
  const sentOnFor = useRef<string | null>(null);
  const userId = loading ? null : (user?.id ?? null);
  useEffect(() => {
    if (!userId || sentOnFor.current === userId) return;
    sentOnFor.current = userId;
    void navigate(consumeIntendedPath() ?? '/projects', { replace: true });
  }, [userId, navigate]);

  if (createdFor) return <CheckEmailView email={createdFor} onBack={() => setCreatedFor(null)} />;

  return (
    <main data-screen="Sign in" className="flex min-h-screen items-center justify-center p-6">
      <div className="flex w-full max-w-sm flex-col gap-6">
        <header className="text-center">
          {/* The screen's name for assistive technology (and tests); the product name is the visible title. */}
          <h1 className="sr-only">Sign in</h1>
          <p className="text-3xl font-bold">Quorvel</p>
          <p className="text-muted-foreground">{tab === 'login' ? 'Sign in to get started' : 'Create your account'}</p>
        </header>
        <ProviderButtons />
        <Tabs.Root value={tab} onValueChange={(v) => setTab(v as Tab)} className="flex flex-col gap-4">
          <Tabs.List className="flex gap-1 rounded-lg bg-muted p-1" aria-label="Sign in or sign up">
            <Tabs.Trigger value="login" className={tabClass}>
              Login
            </Tabs.Trigger>
            <Tabs.Trigger value="signup" className={tabClass}>
              Sign Up
            </Tabs.Trigger>
          </Tabs.List>
          <Tabs.Content value="login">
            <LoginForm />
          </Tabs.Content>
          <Tabs.Content value="signup">
            <SignUpForm onCreated={setCreatedFor} />
          </Tabs.Content>
        </Tabs.Root>
        <p className="text-center text-sm text-muted-foreground">
          Need help?{' '}
          <Link to="/contact" className="text-primary underline">
            Contact us
          </Link>
        </p>
      </div>
    </main>
  );
}
