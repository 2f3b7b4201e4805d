// The second-factor challenge before any signed-in page: six digits verify at
// once against the user's first verified authenticator. Success invalidates
// every cached query (the new token carries "aal2"); a failure shows its text
// and clears the field for the next try.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { DEFAULT_ERROR_TEXT, userText, verifyWithAuthenticator } from '../../backend';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { useAuth } from './authContext';

const CODE_LENGTH = 6;

export function SecondFactorScreen() {
  useFirstScreenMark();
  const { signOut } = useAuth();
  const queryClient = useQueryClient();
  const [code, setCode] = useState('');
  const [verifying, setVerifying] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const verify = async (value: string) => {
    setVerifying(true);
    setProblem(null);
    try {
      await verifyWithAuthenticator(value);
      await queryClient.invalidateQueries();
    } catch (error) {
      setProblem(userText(error, DEFAULT_ERROR_TEXT));
      setCode('');
    } finally {
      setVerifying(false);
    }
  };
  const change = (typed: string) => {
    const digits = typed.replace(/\D/g, '').slice(0, CODE_LENGTH);
    setCode(digits);
    if (digits.length === CODE_LENGTH && !verifying) void verify(digits);
  };

  return (
    <main
      data-screen="Second factor"
      className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center"
    >
      <h1 className="text-xl font-semibold">Enter your authentication code</h1>
      <p className="max-w-md text-muted-foreground">
        Open your authenticator app and enter the 6-digit code for Quorvel.
      </p>
      <input
        aria-label="Six-digit authentication code"
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={CODE_LENGTH}
        value={code}
        disabled={verifying}
        onChange={(e) => change(e.target.value)}
        className="w-40 rounded-md border border-input bg-background px-3 py-2 text-center tracking-widest"
      />
      {problem && (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded-md bg-primary px-4 py-2 text-primary-foreground"
          disabled={verifying || code.length !== CODE_LENGTH}
          onClick={() => void verify(code)}
        >
          Verify
        </button>
        <button type="button" className="rounded-md border border-border px-4 py-2" onClick={() => void signOut()}>
          Sign out
        </button>
      </div>
    </main>
  );
}
