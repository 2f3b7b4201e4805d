// The recording controller over a fake engine: the teardown matrix, the crash
// boundary over a pending discard, the page-wide slot for finished recordings
// nobody received, the cap, and saves when the window is hidden.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { putPendingRecording, peekPendingRecording, takePendingRecording } from '../engine/pendingRecording';
import { FakeEngine } from '../testing/fakeEngine';
import type { RecordingStatus } from '../types';
import { teardownAction, type TeardownMode } from './model';
import { RecordingCrashBoundary } from './RecordingCrashBoundary';
import { notice } from './reporting';
import { RecordingTeardownContext, type RecordingTeardown } from './teardown';
import { useRecording } from './useRecording';

let engine: FakeEngine;
beforeEach(() => {
  engine = new FakeEngine();
  vi.spyOn(notice, 'success').mockImplementation(() => {});
  vi.spyOn(notice, 'warning').mockImplementation(() => {});
  vi.spyOn(notice, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  takePendingRecording();
  vi.restoreAllMocks();
});

const createEngine = () => Promise.resolve(engine);

function mount(teardown?: RecordingTeardown) {
  const wrapper = ({ children }: { children: ReactNode }) =>
    teardown ? (
      <RecordingTeardownContext.Provider value={teardown}>{children}</RecordingTeardownContext.Provider>
    ) : (
      <>{children}</>
    );
  const hook = renderHook(() => useRecording({ createEngine }), { wrapper });
  return hook;
}

async function ready(hook: ReturnType<typeof mount>) {
  await waitFor(() => expect(hook.result.current.engineReady).toBe(true));
}

async function bringTo(hook: ReturnType<typeof mount>, status: RecordingStatus) {
  await ready(hook);
  if (status === 'idle') return;
  await act(() => hook.result.current.startRecording(['microphone']));
  if (status === 'paused') await act(() => hook.result.current.pauseRecording());
}

describe('teardown', () => {
  it.each<[TeardownMode | undefined, RecordingStatus, boolean, string]>([
    [undefined, 'recording', true, 'preserve'],
    [undefined, 'paused', true, 'preserve'],
    [undefined, 'idle', true, 'none'],
    ['preserve', 'recording', true, 'preserve'],
    ['preserve', 'paused', false, 'cancel'],
    ['discard', 'recording', true, 'cancel'],
    ['discard', 'paused', true, 'cancel'],
    ['discard', 'idle', true, 'none'],
    ['preserve', 'stopped', true, 'none'],
  ])('decision %s with %s (keep offered: %s) → %s', (mode, status, canPreserve, want) => {
    expect(teardownAction(mode, status, canPreserve)).toBe(want);
  });

  const matrix: [label: string, mode: TeardownMode | null, status: RecordingStatus, want: string[]][] = [
    ['none', null, 'recording', ['preserve']],
    ['none', null, 'paused', ['preserve']],
    ['none', null, 'idle', []],
    ['preserve', 'preserve', 'recording', ['preserve']],
    ['preserve', 'preserve', 'paused', ['preserve']],
    ['preserve', 'preserve', 'idle', []],
    ['discard', 'discard', 'recording', ['cancel']],
    ['discard', 'discard', 'paused', ['cancel']],
    ['discard', 'discard', 'idle', []],
  ];
  it.each(matrix)(
    'an unmount with %s while %s ends the recording by %j, then disposes',
    async (_l, mode, status, want) => {
      const teardown = mode ? { current: mode } : undefined;
      const hook = mount(teardown);
      await bringTo(hook, status);
      engine.calls = [];
      hook.unmount();
      await waitFor(() => expect(engine.calls).toEqual([...want, 'dispose']));
      // A discard covers one unmount only.
      if (teardown) expect(teardown.current).toBe('preserve');
      if (want[0] === 'preserve') {
        await waitFor(() =>
          expect(notice.success).toHaveBeenCalledWith(
            'Your recording was stopped and saved',
            'Open New Meeting and choose Record Live to recover it.',
            15000,
          ),
        );
      }
    },
  );

  it('the crash boundary overrides a pending discard, and Reopen offers a fresh panel', async () => {
    const teardown: RecordingTeardown = { current: 'preserve' };
    let crash: (() => void) | undefined;
    function Panel() {
      const rec = useRecording({ createEngine });
      const [boom, setBoom] = useState(false);
      crash = () => setBoom(true);
      if (boom) throw new Error('render failed');
      return (
        <button type="button" onClick={() => void rec.startRecording(['microphone'])}>
          {rec.engineReady ? `ready ${rec.status}` : 'loading'}
        </button>
      );
    }
    render(
      <RecordingCrashBoundary teardown={teardown}>
        <Panel />
      </RecordingCrashBoundary>,
    );
    await screen.findByText('ready idle');
    await act(async () => screen.getByRole('button').click());
    await screen.findByText('ready recording');
    teardown.current = 'discard';
    engine.calls = [];
    act(() => crash?.());
    await screen.findByText('The recorder hit a problem');
    await waitFor(() => expect(engine.calls).toEqual(['preserve', 'dispose']));
    engine.status = 'idle';
    await act(async () => screen.getByRole('button', { name: 'Reopen recorder' }).click());
    await screen.findByText('ready idle');
  });
});

describe('the pending finished recording', () => {
  it('an engine-initiated stop is offered by the mounted controller with its card', async () => {
    const onError = vi.fn();
    const hook = renderHook(() => useRecording({ createEngine, onError }));
    await bringTo(hook, 'recording');
    act(() => {
      engine.emitError('RECORDING_INTERRUPTED', 'Microphone capture failed: gone');
      engine.set('stopped');
      putPendingRecording({
        recording: engine.finished(),
        reason: 'engine-stop',
        code: 'RECORDING_INTERRUPTED',
        message: 'Microphone capture failed: gone',
      });
    });
    await waitFor(() => expect(hook.result.current.localPath).toBe('/rec/recording_1.ogg'));
    expect(hook.result.current.status).toBe('stopped');
    expect(hook.result.current.error).toMatch(/interrupted unexpectedly/);
    expect(peekPendingRecording()).toBeNull();
  });

  it('a recording waiting from before is offered by the next controller', async () => {
    putPendingRecording({ recording: engine.finished(), reason: 'engine-stop', code: 'MAX_DURATION_REACHED' });
    const onError = vi.fn();
    const hook = renderHook(() => useRecording({ createEngine, onError }));
    await waitFor(() => expect(hook.result.current.localPath).toBe('/rec/recording_1.ogg'));
    expect(hook.result.current.status).toBe('stopped');
    expect(hook.result.current.duration).toBe(75);
    expect(onError.mock.calls[0]?.[0].code).toBe('MAX_DURATION_REACHED');
  });

  it.each<[TeardownMode, boolean]>([
    ['preserve', true],
    ['discard', false],
  ])('a stop that finishes after an unmount with %s goes to the slot: %s', async (mode, toSlot) => {
    const teardown: RecordingTeardown = { current: mode };
    const hook = mount(teardown);
    await bringTo(hook, 'recording');
    const hold = engine.holdStop();
    let answer: unknown = 'pending';
    const stopping = hook.result.current.stopRecording().then((r) => (answer = r));
    hook.unmount();
    hold.resolve();
    await stopping;
    expect(answer).toBeNull();
    if (toSlot) {
      expect(peekPendingRecording()).toMatchObject({
        reason: 'after-unmount',
        recording: { localPath: '/rec/recording_1.ogg' },
      });
      expect(engine.removed).toEqual([]);
    } else {
      expect(peekPendingRecording()).toBeNull();
      await waitFor(() => expect(engine.removed).toEqual(['/rec/recording_1.ogg']));
    }
  });
});

describe('controller', () => {
  it('stops a running recording at the cap with the notice, never a paused one', async () => {
    const hook = mount();
    await bringTo(hook, 'paused');
    act(() => engine.emitProgress(14400));
    expect(engine.calls).not.toContain('stop');
    await act(() => hook.result.current.resumeRecording());
    act(() => engine.emitProgress(14400));
    await waitFor(() => expect(engine.calls).toContain('stop'));
    expect(notice.warning).toHaveBeenCalledWith(
      'Recording stopped',
      'The 4 hours limit for a single meeting was reached.',
    );
    expect(engine.calls.filter((c) => c === 'stop')).toHaveLength(1);
  });

  it('saves when the window is hidden while recording, not while paused', async () => {
    const hook = mount();
    await bringTo(hook, 'recording');
    const hide = () => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    hide();
    expect(engine.calls.filter((c) => c === 'save')).toHaveLength(1);
    await act(() => hook.result.current.pauseRecording());
    hide();
    expect(engine.calls.filter((c) => c === 'save')).toHaveLength(1);
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
  });

  it('asks before the page unloads while live', async () => {
    const hook = mount();
    await bringTo(hook, 'recording');
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(engine.calls).toContain('save');
  });

  it('recovers an offer into a stopped recording with the restored time', async () => {
    engine.recovery = { id: 's1', projectId: null, duration: 75, savedAt: new Date() };
    const hook = mount();
    await ready(hook);
    expect(hook.result.current.hasRecoverableSession).toBe(true);
    await act(() => hook.result.current.recoverSession());
    expect(hook.result.current.status).toBe('stopped');
    expect(hook.result.current.hasRecoverableSession).toBe(false);
    expect(notice.success).toHaveBeenCalledWith('Recording recovered', 'Restored 1:15 of audio');
  });

  it('a clear deletes an unkept finished recording', async () => {
    const hook = mount();
    await bringTo(hook, 'recording');
    await act(async () => void (await hook.result.current.stopRecording()));
    await act(() => hook.result.current.clearRecording());
    await waitFor(() => expect(engine.removed).toEqual(['/rec/recording_1.ogg']));
    expect(hook.result.current.status).toBe('idle');
  });
});
