// Shown after an account was created: the confirmation e-mail is on its way;
// its link confirms the account in the browser.
export function CheckEmailView({ email, onBack }: { email: string; onBack: () => void }) {
  return (
    <main data-screen="Check your email" className="flex min-h-screen items-center justify-center p-6">
      <div className="flex max-w-sm flex-col gap-3 text-center">
        <h1 className="text-2xl font-semibold">Check your email</h1>
        <p className="text-muted-foreground">
          We sent a confirmation link to <strong>{email}</strong>. Open it to confirm your account, then sign in here.
        </p>
        <button type="button" className="text-sm text-primary underline" onClick={onBack}>
          Back to sign in
        </button>
      </div>
    </main>
  );
}
