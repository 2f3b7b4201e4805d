// The loading screen while a screen's code loads: the product tile with the
// turning dial (still under reduced motion), the name and an indeterminate bar.
export function LoadingScreen() {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-4" data-testid="loading-screen">
      <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-primary shadow-lg">
        <span className="h-9 w-9 rounded-full border-4 border-primary-foreground/40 border-t-primary-foreground motion-safe:animate-dial-turn" />
      </div>
      <span className="text-lg font-semibold">Quorvel</span>
      <div className="h-1 w-40 overflow-hidden rounded-full bg-muted">
        <div className="h-full w-2/5 rounded-full bg-primary motion-safe:animate-bar-slide" />
      </div>
      <span className="sr-only">Loading, please wait…</span>
    </div>
  );
}
