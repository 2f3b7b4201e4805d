// The error boundary around the recording panel. When anything inside throws,
// the teardown decision becomes "preserve" before the crashed panel's clean-ups
// run (overriding even a pending discard), so the crash keeps the recording;
// "Reopen recorder" mounts a fresh panel, whose start-up offers it.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportRecordingFailure } from './reporting';
import { newTeardown, RecordingTeardownContext, type RecordingTeardown } from './teardown';

interface Props {
  teardown?: RecordingTeardown;
  children: ReactNode;
}

interface State {
  crashed: boolean;
  generation: number;
}

export class RecordingCrashBoundary extends Component<Props, State> {
  override state: State = { crashed: false, generation: 0 };
  private readonly own = newTeardown();

  static getDerivedStateFromError(): Partial<State> {
    return { crashed: true };
  }

  private get teardown(): RecordingTeardown {
    return this.props.teardown ?? this.own;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('The recorder hit a problem:', error);
    reportRecordingFailure(
      error,
      { boundary: 'recording-panel', componentStack: info.componentStack ?? '' },
      'recording-ui',
    );
  }

  private reopen = () => {
    this.teardown.current = 'preserve';
    this.setState((s) => ({ crashed: false, generation: s.generation + 1 }));
  };

  override render() {
    if (this.state.crashed) {
      // Rendered before the crashed panel is unmounted: its teardown reads this.
      this.teardown.current = 'preserve';
      return (
        <div role="alert" className="rounded-lg border border-destructive/50 bg-card p-4 text-card-foreground">
          <h3 className="font-semibold">The recorder hit a problem</h3>
          <p className="mt-1 text-sm text-muted-foreground">
            If a recording was running, it was stopped and saved. Reopen the recorder to recover it.
          </p>
          <button
            type="button"
            className="mt-3 rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
            onClick={this.reopen}
          >
            Reopen recorder
          </button>
        </div>
      );
    }
    return (
      <RecordingTeardownContext.Provider value={this.teardown}>
        <div key={this.state.generation} className="contents">
          {this.props.children}
        </div>
      </RecordingTeardownContext.Provider>
    );
  }
}
