// What the link screens show when a mailed link cannot be used: the reason
// and the way back to sign-in.
import { Link } from 'react-router';

export function LinkProblem({ screen, title, reason }: { screen: string; title: string; reason: string }) {
  return (
    <main data-screen={screen} className="flex min-h-screen items-center justify-center p-6">
      <div className="flex max-w-sm flex-col gap-3 text-center">
        <h1 className="text-2xl font-semibold">{title}</h1>
        <p className="text-muted-foreground" role="alert">
          {reason}
        </p>
        <Link to="/auth" replace className="text-sm text-primary underline">
          Back to sign in
        </Link>
      </div>
    </main>
  );
}
