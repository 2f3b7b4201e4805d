// The second-factor challenge before any signed-in page. Verifying the code
// needs the backend's authentication service, which the sign-in work brings.
import { useAuth } from './authContext';

export function SecondFactorScreen() {
  const { signOut } = useAuth();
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
        maxLength={6}
        className="w-40 rounded-md border border-input bg-background px-3 py-2 text-center tracking-widest"
      />
      <div className="flex gap-2">
        <button type="button" className="rounded-md bg-primary px-4 py-2 text-primary-foreground" disabled>
          Verify
        </button>
        <button type="button" className="rounded-md border border-border px-4 py-2" onClick={() => void signOut()}>
          Sign out
        </button>
      </div>
    </main>
  );
}
