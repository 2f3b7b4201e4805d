// Menu actions, zoom, window close and the update banner against the fake shell.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { guardCapture } from '../captureGuard';
import { FakeCore } from '../testing/fakeCore';
import { handleMenuAction } from './useMenuActions';
import { UpdateChecker } from './UpdateChecker';
import { DISMISSED_KEY, waitUntilNoRecording } from './updates';
import { nextZoom, type ZoomAction } from './zoom';

describe('zoom', () => {
  const press = (action: ZoomAction, times: number, from = 1) => {
    let z = from;
    for (let i = 0; i < times; i++) z = nextZoom(z, action);
    return z;
  };
  it.each<[ZoomAction, number, number]>([
    ['zoom-in', 9, 1.9],
    ['zoom-in', 10, 2],
    ['zoom-in', 14, 2],
    ['zoom-out', 5, 0.5],
    ['zoom-out', 9, 0.5],
    ['zoom-actual', 1, 1],
  ])('%s ×%d from 1 → %d exactly', (action, times, want) => {
    expect(press(action, times)).toBe(want);
  });
  it('returns from any factor with zoom-actual', () => expect(nextZoom(1.7, 'zoom-actual')).toBe(1));
});

describe('menu actions', () => {
  let core: FakeCore;
  let drop: (() => void) | undefined;
  beforeEach(() => {
    core = new FakeCore();
  });
  afterEach(() => {
    drop?.();
    drop = undefined;
    core.uninstall();
    delete document.documentElement.dataset.pageZoom;
  });
  const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

  it('navigates at once without a recording and asks first with one', () => {
    const navigate = vi.fn();
    handleMenuAction('new-project', navigate);
    expect(navigate).toHaveBeenCalledWith('/projects');
    const asks: (() => void)[] = [];
    drop = guardCapture((p) => asks.push(p));
    handleMenuAction('import-audio', navigate);
    expect(navigate).toHaveBeenCalledTimes(1);
    asks[0]?.();
    expect(navigate).toHaveBeenCalledTimes(2);
  });

  it('close-window with an owning screen asks; Keep leaves everything, Discard cancels then closes', async () => {
    const asks: (() => void)[] = [];
    drop = guardCapture((p) => asks.push(p));
    handleMenuAction('close-window', vi.fn());
    await settle();
    expect(core.commands()).toEqual([]);
    asks[0]?.();
    await settle();
    expect(core.commands()).toEqual(['cancel_recording', 'close_main_window']);
  });

  it('close-window with no owning screen keeps a recording the core still runs, and closes', async () => {
    core.status = 'recording';
    handleMenuAction('close-window', vi.fn());
    await settle();
    expect(core.commands()).toEqual(['get_status', 'stop_recording_for_recovery', 'close_main_window']);
  });

  it('a failing recording command still closes the window', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const asks: (() => void)[] = [];
    drop = guardCapture((p) => asks.push(p));
    core.failures.set('cancel_recording', 'Unknown error: x');
    handleMenuAction('close-window', vi.fn());
    asks[0]?.();
    await settle();
    expect(core.commands()).toContain('close_main_window');
  });

  it('zooms the root element and ignores unknown ids', () => {
    for (let i = 0; i < 3; i++) handleMenuAction('zoom-in', vi.fn());
    expect(document.documentElement.dataset.pageZoom).toBe('1.3');
    handleMenuAction('toggle-fullscreen', vi.fn());
    handleMenuAction('zoom-actual', vi.fn());
    expect(document.documentElement.dataset.pageZoom).toBe('1');
  });

  it('a restart waits for the screen capture and for a recording the core runs unowned', async () => {
    vi.useFakeTimers();
    try {
      drop = guardCapture(() => {});
      core.status = 'recording';
      let done = false;
      void waitUntilNoRecording().then(() => (done = true));
      drop();
      drop = undefined;
      await vi.advanceTimersByTimeAsync(6000);
      expect(done).toBe(false);
      core.status = 'idle';
      await vi.advanceTimersByTimeAsync(6000);
      expect(done).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('update banner', () => {
  let core: FakeCore;
  beforeEach(() => {
    vi.useFakeTimers();
    core = new FakeCore();
    localStorage.clear();
  });
  afterEach(() => {
    core.uninstall();
    vi.useRealTimers();
  });

  it('offers a new version without an install it cannot do, and Later hides that version for good', async () => {
    core.shell.handle('plugin:updater|check', () => ({
      currentVersion: '1.1.3',
      version: '9.0.0',
      date: '',
      body: 'Faster uploads',
    }));
    const first = render(<UpdateChecker platform="desktop-linux" />);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.getByText('Update Available')).toBeTruthy();
    expect(screen.getByText('v9.0.0')).toBeTruthy();
    expect(screen.getByText(/Installing updates is not supported on this platform/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Update Now' })).toBeNull();
    act(() => screen.getByRole('button', { name: 'Later' }).click());
    expect(screen.queryByText('Update Available')).toBeNull();
    expect(localStorage.getItem(DISMISSED_KEY)).toBe('9.0.0');
    first.unmount();
    render(<UpdateChecker platform="desktop-linux" />);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.queryByText('Update Available')).toBeNull();
  });

  it('shows nothing when the check fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    core.shell.handle('plugin:updater|check', () => {
      throw 'Updater does not have any endpoints set.';
    });
    render(<UpdateChecker platform="desktop-linux" />);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.queryByRole('region')).toBeNull();
    expect(core.count('plugin:updater|check')).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(3_600_000));
    expect(core.count('plugin:updater|check')).toBe(2);
  });
});
