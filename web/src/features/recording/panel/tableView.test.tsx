// The table view: it takes the screen only on a touch screen on its side while
// a recording is live, leaves on "Exit table view" until the screen turns,
// asks before a stop (the question lapses), and keeps the screen awake while
// it shows and the recording runs.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { notice } from '../session/reporting';
import { FakeEngine } from '../testing/fakeEngine';
import { LiveRecordingPanel } from './LiveRecordingPanel';
import { STOP_QUESTION_LAPSE_MS, TABLE_VIEW_QUERY, TableRecorder, type TableRecorderProps } from './TableRecorder';

/** A screen whose shape the test turns; only the table-view query can match. */
function fakeScreen(matches: boolean) {
  const listeners = new Set<() => void>();
  const state = { matches };
  const tableList = {
    media: TABLE_VIEW_QUERY,
    get matches() {
      return state.matches;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  const other = { matches: false, addEventListener: () => {}, removeEventListener: () => {} };
  window.matchMedia = vi.fn((query: string) => (query === TABLE_VIEW_QUERY ? tableList : other)) as never;
  return {
    turn(next: boolean) {
      state.matches = next;
      act(() => listeners.forEach((l) => l()));
    },
  };
}

/** A screen wake lock that records its requests and releases. */
function fakeWakeLock() {
  const lock = { requests: 0, releases: 0, hold: null as null | ((sentinel: unknown) => void) };
  const sentinel = {
    release: vi.fn(async () => {
      lock.releases++;
    }),
  };
  const api = {
    request: vi.fn((type: string) => {
      expect(type).toBe('screen');
      lock.requests++;
      if (!lock.hold) return Promise.resolve(sentinel);
      return new Promise((resolve) => (lock.hold = resolve));
    }),
  };
  Object.defineProperty(navigator, 'wakeLock', { value: api, configurable: true });
  return { lock, sentinel };
}

const flush = () => act(async () => {});

let savedMatchMedia: typeof window.matchMedia;
beforeEach(() => {
  savedMatchMedia = window.matchMedia;
  vi.spyOn(notice, 'success').mockImplementation(() => {});
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  URL.createObjectURL = vi.fn(() => 'blob:fake');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  window.matchMedia = savedMatchMedia;
  delete (navigator as { wakeLock?: unknown }).wakeLock;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('table view in the recording panel', () => {
  const startFromPanel = async (engine: FakeEngine) => {
    render(<LiveRecordingPanel createEngine={() => Promise.resolve(engine)} />);
    fireEvent.click(await screen.findByLabelText(/I have the right to record or process this/));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Start Recording' })));
  };

  it('takes the screen while live on a touch screen on its side, and Exit holds until the screen turns', async () => {
    const shape = fakeScreen(true);
    const engine = new FakeEngine();
    render(<LiveRecordingPanel createEngine={() => Promise.resolve(engine)} />);
    await screen.findByRole('button', { name: 'Start Recording' });
    expect(screen.queryByRole('dialog')).toBeNull(); // idle: the panel stays
    fireEvent.click(screen.getByLabelText(/I have the right to record or process this/));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Start Recording' })));

    const view = await screen.findByRole('dialog', { name: 'Recording' });
    expect(screen.getByTestId('table-timer').textContent).toBe('0:00');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Pause' })));
    expect(engine.calls).toContain('pause');
    expect(view.textContent).toContain('Paused');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Resume' })));
    expect(engine.calls).toContain('resume');

    fireEvent.click(screen.getByRole('button', { name: 'Exit table view' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Recording in progress')).toBeTruthy(); // the panel's own live view
    shape.turn(true); // still that shape: the view stays away
    expect(screen.queryByRole('dialog')).toBeNull();
    shape.turn(false);
    shape.turn(true);
    expect(await screen.findByRole('dialog', { name: 'Recording' })).toBeTruthy();

    // A stop from the view asks, then stops; the finished recording shows in the panel.
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Stop recording' })));
    expect(engine.calls).toContain('stop');
    await screen.findByLabelText('Recorded audio');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['a desk screen', () => fakeScreen(false)],
    ['a web view without matchMedia', () => void (window.matchMedia = undefined as never)],
  ])('on %s the panel keeps its own live view', async (_name, arrange) => {
    arrange();
    await startFromPanel(new FakeEngine());
    await screen.findByText('Recording in progress');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('TableRecorder', () => {
  const props = (over: Partial<TableRecorderProps> = {}): TableRecorderProps => ({
    open: true,
    onExit: vi.fn(),
    paused: false,
    timerText: '12:34',
    level: 0.5,
    onPause: vi.fn(),
    onResume: vi.fn(),
    onStop: vi.fn(),
    ...over,
  });

  it('asks before stopping; an unanswered question lapses after 5 s; Keep recording keeps it', () => {
    vi.useFakeTimers();
    const p = props();
    render(<TableRecorder {...p} />);
    expect(screen.getByTestId('table-timer').textContent).toBe('12:34');
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(p.onStop).not.toHaveBeenCalled();
    expect(screen.getByText("Stop the recording? You'll review it before it is saved.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(STOP_QUESTION_LAPSE_MS - 1));
    expect(screen.getByRole('button', { name: 'Stop recording' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('button', { name: 'Stop recording' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Stop' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    fireEvent.click(screen.getByRole('button', { name: 'Keep recording' }));
    expect(screen.queryByRole('button', { name: 'Stop recording' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    act(() => vi.advanceTimersByTime(STOP_QUESTION_LAPSE_MS - 1000));
    fireEvent.click(screen.getByRole('button', { name: 'Stop recording' }));
    expect(p.onStop).toHaveBeenCalledTimes(1);
    expect(p.onExit).not.toHaveBeenCalled();
  });

  it('keeps the screen awake while shown and running; pause, a hidden page and closing let it go', async () => {
    const { lock } = fakeWakeLock();
    const p = props();
    const { rerender } = render(<TableRecorder {...p} />);
    await flush();
    expect(lock).toMatchObject({ requests: 1, releases: 0 });
    rerender(<TableRecorder {...p} paused />);
    await flush();
    expect(lock).toMatchObject({ requests: 1, releases: 1 });
    expect(screen.getByText('Paused')).toBeTruthy();
    rerender(<TableRecorder {...p} />);
    await flush();
    expect(lock.requests).toBe(2);
    // The system drops the lock while the page is hidden; it is asked for again on return.
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    await flush();
    expect(lock.requests).toBe(3);
    rerender(<TableRecorder {...p} open={false} />);
    await flush();
    expect(lock.releases).toBe(2);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('releases a lock granted after the view closed, and works where no wake lock is offered', async () => {
    const { lock } = fakeWakeLock();
    lock.hold = () => {};
    const p = props();
    const { rerender, unmount } = render(<TableRecorder {...p} />);
    rerender(<TableRecorder {...p} open={false} />);
    await act(async () => lock.hold?.({ release: async () => void lock.releases++ }));
    expect(lock).toMatchObject({ requests: 1, releases: 1 });
    unmount();

    delete (navigator as { wakeLock?: unknown }).wakeLock;
    const bare = props();
    render(<TableRecorder {...bare} />);
    expect(screen.getByRole('dialog', { name: 'Recording' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Exit table view' }));
    expect(bare.onExit).toHaveBeenCalledTimes(1);
  });
});
