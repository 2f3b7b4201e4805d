// The recording panel over a fake engine: consent before every start, the
// live view, the finished recording handed to the form, the cards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { putPendingRecording, takePendingRecording } from '../engine/pendingRecording';
import { notice } from '../session/reporting';
import { FakeEngine } from '../testing/fakeEngine';
import { LiveRecordingPanel } from './LiveRecordingPanel';
import { meterFillWidth, segmentMarks } from './meterDrawing';
import { autoSavedWhen, savedAgo } from './texts';

let engine: FakeEngine;
beforeEach(() => {
  engine = new FakeEngine();
  vi.spyOn(notice, 'success').mockImplementation(() => {});
  vi.spyOn(notice, 'error').mockImplementation(() => {});
  // jsdom draws nothing; the real window's test checks the canvas.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  URL.createObjectURL = vi.fn(() => 'blob:fake');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  takePendingRecording();
  vi.restoreAllMocks();
});

const renderPanel = (props: Partial<Parameters<typeof LiveRecordingPanel>[0]> = {}) =>
  render(<LiveRecordingPanel createEngine={() => Promise.resolve(engine)} {...props} />);

const consent = () => fireEvent.click(screen.getByLabelText(/I have the right to record or process this/));

describe('recording panel', () => {
  it('starts only after consent, shows the live view, and hands the stopped recording over with consent', async () => {
    const onRecordingComplete = vi.fn();
    const onCaptureActiveChange = vi.fn();
    renderPanel({ onRecordingComplete, onCaptureActiveChange });
    const start = await screen.findByRole('button', { name: 'Start Recording' });
    expect((start as HTMLButtonElement).disabled).toBe(true);
    consent();
    await act(async () => fireEvent.click(start));
    await screen.findByText('Recording in progress');
    expect(onCaptureActiveChange).toHaveBeenLastCalledWith(true);
    expect(screen.getByRole('meter', { name: 'Audio Level' })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Pause' })));
    await screen.findByText('Recording paused');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Stop' })));
    await screen.findByText('Duration: 0:00');
    expect(screen.getByLabelText('Recorded audio').getAttribute('src')).toBe('blob:fake');
    expect(onRecordingComplete).toHaveBeenCalledTimes(1);
    expect(onRecordingComplete.mock.calls[0]?.[1]).toBe('/rec/recording_1.ogg');
    expect(onRecordingComplete.mock.calls[0]?.[2]).toBe(true);
    expect(onCaptureActiveChange).toHaveBeenLastCalledWith(false);
  });

  it('Clear & Re-record asks, deletes the file and unticks the consent again', async () => {
    const onRecordingCleared = vi.fn();
    renderPanel({ onRecordingCleared });
    consent();
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Start Recording' })));
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Stop' })));
    fireEvent.click(await screen.findByRole('button', { name: 'Clear & Re-record' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Keep Recording' }));
    expect(engine.removed).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear & Re-record' }));
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Discard & Re-record' })));
    await waitFor(() => expect(engine.removed).toEqual(['/rec/recording_1.ogg']));
    expect(onRecordingCleared).toHaveBeenCalled();
    const again = await screen.findByRole('button', { name: 'Start Recording' });
    expect((again as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows the interrupted card with the audio the engine saved', async () => {
    renderPanel();
    consent();
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Start Recording' })));
    act(() => {
      engine.emitError('RECORDING_INTERRUPTED', 'Microphone capture failed: gone');
      engine.set('stopped');
      putPendingRecording({ recording: engine.finished(), reason: 'engine-stop', code: 'RECORDING_INTERRUPTED' });
    });
    await screen.findByText('Recording Interrupted');
    expect(screen.getByLabelText('Recorded audio')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Start New Recording' })).toBeTruthy();
  });

  it('offers to stop a previous recording and then its recovery', async () => {
    renderPanel();
    consent();
    engine.start = async () => {
      engine.emitError('RECORDING_ALREADY_ACTIVE', 'Already recording');
      engine.set('error');
      throw new Error('Already recording');
    };
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Start Recording' })));
    await screen.findByText('Another Recording Is Still Running');
    expect(notice.error).not.toHaveBeenCalled();
    engine.recovery = { id: 's', projectId: null, duration: 30, savedAt: new Date() };
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Stop the previous recording' })));
    await screen.findByText('Unsaved Recording Found');
    expect(screen.queryByText('Another Recording Is Still Running')).toBeNull();
    expect(screen.getByText('Duration: 0:30')).toBeTruthy();
  });
});

describe('panel texts and meter', () => {
  it.each([
    [0, 'just now'],
    [4, 'just now'],
    [5, '5s ago'],
    [59, '59s ago'],
    [60, '1m ago'],
    [600, '10m ago'],
  ])('auto-saved %d s ago reads %s', (s, want) => {
    expect(autoSavedWhen(new Date(0), s * 1000)).toBe(want);
  });
  it.each([
    [59, 'just now'],
    [60, '1 minute ago'],
    [150, '2 minutes ago'],
    [3600, '1 hour ago'],
    [86400 * 3, '3 days ago'],
  ])('saved %d s ago reads %s', (s, want) => {
    expect(savedAgo(new Date(0), s * 1000)).toBe(want);
  });
  it('fills the bar with the level × 1.5 up to full, in 15 segments', () => {
    expect(meterFillWidth(300, 0)).toBe(0);
    expect(meterFillWidth(300, 0.2)).toBeCloseTo(90);
    expect(meterFillWidth(300, 1)).toBe(300);
    expect(segmentMarks(300)).toHaveLength(14);
  });
});
