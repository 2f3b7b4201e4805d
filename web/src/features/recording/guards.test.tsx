// The capture guard, the navigation guard against a real router in jsdom,
// and the page hold with its signed-out cover.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect, useState, type ReactNode } from 'react';
import { BrowserRouter, Link, Route, Routes, useNavigate } from 'react-router';
import { guardCapture, isCaptureGuarded, leaveCapture, subscribeCapture, useCaptureActive } from './captureGuard';
import { RecordingNavigationGuard } from './RecordingNavigationGuard';
import { RecordingPageHold } from './RecordingPageHold';

let drop: (() => void) | undefined;
afterEach(() => {
  drop?.();
  drop = undefined;
});

describe('capture guard', () => {
  it('runs the action at once without a guard', () => {
    const proceed = vi.fn();
    expect(leaveCapture(proceed)).toBe(true);
    expect(proceed).toHaveBeenCalledOnce();
  });

  it('asks the owner, runs the action only on discard, and drops itself first', () => {
    const asks: (() => void)[] = [];
    drop = guardCapture((p) => asks.push(p));
    const proceed = vi.fn(() => expect(isCaptureGuarded()).toBe(false));
    expect(leaveCapture(proceed)).toBe(false);
    expect(proceed).not.toHaveBeenCalled();
    asks[0]?.();
    expect(proceed).toHaveBeenCalledOnce();
    // The navigation the action starts is not asked about again.
    const next = vi.fn();
    expect(leaveCapture(next)).toBe(true);
  });

  it('keeps one guard: a second replaces the first, and a stale unregister does nothing', () => {
    const first = vi.fn();
    const second = vi.fn();
    const dropFirst = guardCapture(first);
    drop = guardCapture(second);
    dropFirst();
    expect(isCaptureGuarded()).toBe(true);
    leaveCapture(() => {});
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });

  it('tells listeners when a guard comes and goes', () => {
    const seen: boolean[] = [];
    const stop = subscribeCapture(() => seen.push(isCaptureGuarded()));
    const d = guardCapture(() => {});
    d();
    stop();
    guardCapture(() => {})();
    expect(seen).toEqual([true, false]);
  });
});

// A recorder page that owns the capture while mounted; its confirmation is
// answered by the test through `pending`.
let pending: (() => void)[] = [];
function Recorder() {
  useEffect(() => guardCapture((proceed) => pending.push(proceed)), []);
  return <h1>Recorder</h1>;
}
function Nav() {
  const navigate = useNavigate();
  return (
    <>
      <button onClick={() => void navigate('/rec?tab=2')}>same path</button>
      <button onClick={() => void navigate('/other')}>other path</button>
      <Link to="/other">link</Link>
    </>
  );
}
function TestApp() {
  return (
    <BrowserRouter>
      <RecordingNavigationGuard />
      <Nav />
      <Routes>
        <Route path="/" element={<h1>Home</h1>} />
        <Route path="/rec" element={<Recorder />} />
        <Route path="/other" element={<h1>Other</h1>} />
      </Routes>
    </BrowserRouter>
  );
}

describe('navigation guard with the router', () => {
  beforeEach(() => {
    pending = [];
    window.history.replaceState(null, '', '/');
  });

  async function openRecorder() {
    const view = render(<TestApp />);
    await screen.findByText('Home');
    // Two entries: "/" then "/rec", like a user who opened the recorder.
    fireEvent.click(screen.getByText('same path')); // /rec?tab=2 from "/" is another path: no guard yet
    await screen.findByText('Recorder');
    return view;
  }

  it('lets a change of query alone through while recording', async () => {
    await openRecorder();
    fireEvent.click(screen.getByText('same path'));
    expect(pending).toHaveLength(0);
    expect(window.location.search).toBe('?tab=2');
  });

  it('asks before a push to another path, and goes there on discard', async () => {
    await openRecorder();
    fireEvent.click(screen.getByText('other path'));
    expect(pending).toHaveLength(1);
    expect(screen.getByText('Recorder')).toBeTruthy();
    act(() => pending[0]?.());
    await screen.findByText('Other');
  });

  it('asks on a link click too, and stays when the user keeps recording', async () => {
    await openRecorder();
    fireEvent.click(screen.getByText('link'));
    expect(pending).toHaveLength(1);
    expect(window.location.pathname).toBe('/rec');
  });

  it('keeps Back from reaching the router, asks, and on discard performs the same Back', async () => {
    await openRecorder();
    act(() => window.history.back());
    await waitFor(() => expect(pending).toHaveLength(1));
    // The restoring step forward is swallowed: the recorder never left.
    await waitFor(() => expect(window.location.pathname).toBe('/rec'));
    expect(screen.getByText('Recorder')).toBeTruthy();
    expect(pending).toHaveLength(1);
    act(() => pending[0]?.());
    await screen.findByText('Home');
    expect(window.location.pathname).toBe('/');
  });

  it('lets Back through when no capture is guarded', async () => {
    render(<TestApp />);
    await screen.findByText('Home');
    fireEvent.click(screen.getByText('other path'));
    await screen.findByText('Other');
    act(() => window.history.back());
    await screen.findByText('Home');
    expect(pending).toHaveLength(0);
  });
});

describe('RecordingPageHold', () => {
  function Capture({ on }: { on: boolean }) {
    useEffect(() => (on ? guardCapture(() => {}) : undefined), [on]);
    return null;
  }
  function Harness({
    gate,
    signedOut,
    user,
    capture,
  }: {
    gate: ReactNode | null;
    signedOut: boolean;
    user: string | null;
    capture: boolean;
  }) {
    return (
      <>
        <Capture on={capture} />
        <RecordingPageHold gate={gate} signedOut={signedOut} signIn={user}>
          {(u) => <Page user={u} />}
        </RecordingPageHold>
      </>
    );
  }
  let mounts = 0;
  function Page({ user }: { user: string | null }) {
    useState(() => mounts++);
    return <p data-testid="page">page of {user ?? 'nobody'}</p>;
  }
  beforeEach(() => {
    mounts = 0;
  });

  it('shows the gate at once when it is present on the first render, even while capturing', () => {
    render(<Harness gate={<p>gate</p>} signedOut capture user={null} />);
    expect(screen.getByText('gate')).toBeTruthy();
    expect(screen.queryByTestId('page')).toBeNull();
  });

  it('keeps a capturing page mounted under the signed-out cover with its last user, until "Stop and save recording"', () => {
    const view = render(<Harness gate={null} signedOut={false} capture user="ada" />);
    view.rerender(<Harness gate={<p>sign in</p>} signedOut capture user={null} />);
    expect(screen.getByTestId('page').textContent).toBe('page of ada');
    expect(mounts).toBe(1);
    expect(screen.queryByText('sign in')).toBeNull();
    const stop = screen.getByRole('button', { name: 'Stop and save recording' });
    expect(document.activeElement).toBe(stop);
    expect(screen.getByText("You've been signed out")).toBeTruthy();
    expect(screen.getByTestId('page').parentElement?.hasAttribute('inert')).toBe(true);
    fireEvent.keyDown(stop, { key: 'Escape' });
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    fireEvent.click(stop);
    expect(screen.getByText('sign in')).toBeTruthy();
    expect(screen.queryByTestId('page')).toBeNull();
  });

  it('holds for other gates without a cover and applies the gate when the capture ends', () => {
    const view = render(<Harness gate={null} signedOut={false} capture user="ada" />);
    view.rerender(<Harness gate={<p>maintenance</p>} signedOut={false} capture user="ada" />);
    expect(screen.getByTestId('page')).toBeTruthy();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    view.rerender(<Harness gate={<p>maintenance</p>} signedOut={false} capture={false} user="ada" />);
    expect(screen.getByText('maintenance')).toBeTruthy();
    expect(screen.queryByTestId('page')).toBeNull();
  });

  it('forgets a release once the gate cleared, so a later gate holds again', () => {
    const view = render(<Harness gate={null} signedOut={false} capture user="ada" />);
    view.rerender(<Harness gate={<p>sign in</p>} signedOut capture user={null} />);
    fireEvent.click(screen.getByRole('button', { name: 'Stop and save recording' }));
    view.rerender(<Harness gate={null} signedOut={false} capture user="bob" />);
    expect(screen.getByTestId('page').textContent).toBe('page of bob');
    view.rerender(<Harness gate={<p>sign in</p>} signedOut capture user={null} />);
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  it('lets the gate apply at once when no capture is active', () => {
    const view = render(<Harness gate={null} signedOut={false} capture={false} user="ada" />);
    view.rerender(<Harness gate={<p>sign in</p>} signedOut capture={false} user={null} />);
    expect(screen.getByText('sign in')).toBeTruthy();
  });
});

it('useCaptureActive follows the guard', () => {
  function Probe() {
    return <p>{useCaptureActive() ? 'active' : 'idle'}</p>;
  }
  render(<Probe />);
  expect(screen.getByText('idle')).toBeTruthy();
  act(() => {
    drop = guardCapture(() => {});
  });
  expect(screen.getByText('active')).toBeTruthy();
});
