// The error boundary of one route: reports with the page's name and resets
// when the path changes.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { browserReloadDeps, isBoundaryChunkError, reloadOnce } from '../../lib/chunkReload';
import { captureError } from '../../lib/crashReporting';

interface Props {
  pageName?: string;
  resetKey: string;
  children: ReactNode;
}
interface State {
  error: Error | null;
  resetKey: string;
}

export class RouteErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.resetKey !== state.resetKey ? { error: null, resetKey: props.resetKey } : null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('RouteErrorBoundary caught an error:', error, info);
    captureError(error, { boundary: 'route', pageName: this.props.pageName, componentStack: info.componentStack });
    if (isBoundaryChunkError(error)) reloadOnce(browserReloadDeps());
  }

  override render() {
    if (!this.state.error) return this.props.children;
    const { pageName } = this.props;
    return (
      <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
        <h1 className="text-2xl font-semibold">
          {pageName ? `The ${pageName} page encountered an error` : 'This page encountered an error'}
        </h1>
        <p className="text-muted-foreground">
          Something went wrong loading this page. You can try again or go back home.
        </p>
        <div className="flex gap-2">
          <button
            type="button"
            className="rounded-md border border-border px-4 py-2"
            onClick={() => window.location.assign('/')}
          >
            Go Home
          </button>
          <button
            type="button"
            className="rounded-md bg-primary px-4 py-2 text-primary-foreground"
            onClick={() => this.setState({ error: null })}
          >
            Try Again
          </button>
        </div>
      </main>
    );
  }
}
