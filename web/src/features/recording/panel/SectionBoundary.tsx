// Contains a failure of the live display (indicator, meter) so the recording
// and its controls go on.
import { Component, type ReactNode } from 'react';

interface Props {
  fallback: ReactNode;
  children: ReactNode;
}

export class SectionBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: Error) {
    console.error('The live recording display failed:', error);
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
