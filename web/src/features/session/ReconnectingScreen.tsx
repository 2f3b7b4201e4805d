// Shown while credentials are held but the network has not confirmed them. It
// never redirects by itself.
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { useAuth } from './authContext';

export function ReconnectingScreen() {
  useFirstScreenMark();
  const { signOut } = useAuth();
  return (
    <main
      data-screen="Reconnecting"
      className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center"
    >
      <h1 className="text-xl font-semibold">Reconnecting…</h1>
      <p className="max-w-md text-muted-foreground">
        You are still signed in. We are just waiting on the network to confirm it.
      </p>
      <button type="button" className="text-sm text-primary underline" onClick={() => void signOut()}>
        Sign in again instead
      </button>
    </main>
  );
}
