// "Continue with Google" and "Continue with Apple", each busy while its start
// runs, and on the desktop "Use your browser instead", which repeats the
// provider last tried (Google until one was tried) in the system browser.
import { useState } from 'react';
import { toast } from 'sonner';
import { usePlatform } from '../platform';
import { useAuth } from '../session';
import { getOAuthErrorMessage, isOAuthCancellation } from './authErrors';

type Provider = 'google' | 'apple';
const NAMES: Record<Provider, string> = { google: 'Google', apple: 'Apple' };

export function ProviderButtons() {
  const { signInWithGoogle, signInWithApple } = useAuth();
  const { isDesktop } = usePlatform();
  const [busy, setBusy] = useState<Provider | null>(null);
  const [lastTried, setLastTried] = useState<Provider>('google');

  const start = async (provider: Provider, preferBrowser = false) => {
    setLastTried(provider);
    setBusy(provider);
    try {
      await (provider === 'google' ? signInWithGoogle : signInWithApple)({ preferBrowser });
    } catch (error) {
      if (!isOAuthCancellation(error))
        toast.error(`${NAMES[provider]} sign-in failed`, { description: getOAuthErrorMessage(error) });
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="flex flex-col gap-2">
      {(['google', 'apple'] as const).map((provider) => (
        <button
          key={provider}
          type="button"
          disabled={busy !== null}
          aria-busy={busy === provider}
          onClick={() => void start(provider)}
          className="flex items-center justify-center gap-2 rounded-md border border-border px-4 py-2 disabled:opacity-60"
        >
          {busy === provider && (
            <span className="h-4 w-4 animate-spin rounded-full border-2 border-current border-t-transparent" />
          )}
          Continue with {NAMES[provider]}
        </button>
      ))}
      {isDesktop && (
        <p className="text-center text-sm text-muted-foreground">
          Trouble signing in?{' '}
          <button
            type="button"
            className="text-primary underline"
            disabled={busy !== null}
            onClick={() => void start(lastTried, true)}
          >
            Use your browser instead
          </button>
        </p>
      )}
    </div>
  );
}
