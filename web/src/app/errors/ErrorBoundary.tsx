// The outermost error boundary: reports the error, reloads once for a screen
// whose code failed to load (at most once per 10 s), and otherwise shows the
// error with "Try Again" and "Reload Page".
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { browserReloadDeps, isBoundaryChunkError, reloadOnce } from '../../lib/chunkReload';
import { captureError } from '../../lib/crashReporting';

interface State {
  error: Error | null;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('ErrorBoundary caught an error:', error, info);
    captureError(error, { componentStack: info.componentStack });
    if (isBoundaryChunkError(error)) reloadOnce(browserReloadDeps());
  }

  override render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
        <h1 className="text-2xl font-semibold">Something went wrong</h1>
        <p className="text-muted-foreground">We&apos;re sorry, but something unexpected happened. Please try again.</p>
        <pre className="max-w-xl whitespace-pre-wrap text-sm">{error.message}</pre>
        <div className="flex gap-2">
          <button
            type="button"
            className="rounded-md border border-border px-4 py-2"
            onClick={() => this.setState({ error: null })}
          >
            Try Again
          </button>
          <button
            type="button"
            className="rounded-md bg-primary px-4 py-2 text-primary-foreground"
            onClick={() => window.location.reload()}
          >
            Reload Page
          </button>
        </div>
      </main>
    );
  }
}
