// The desktop engine against a scripted core, on fake timers: its status
// table, the interleavings of saves, stops and disposal, the polls, and the
// recording that a capture failure ends.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RecordingError } from '../errors';
import { blobBytes, FakeCore } from '../testing/fakeCore';
import type { RecordingStatus } from '../types';
import { DesktopRecordingEngine } from './DesktopRecordingEngine';
import { isDesktopRecordingOrphaned, isDesktopRecordingOwned } from './owner';
import { peekPendingRecording, takePendingRecording } from './pendingRecording';
import { desktopPlatformInfo } from './platformInfo';

let core: FakeCore;

let engine: DesktopRecordingEngine;
let statuses: RecordingStatus[];
let errors: RecordingError[];

beforeEach(() => {
  vi.useFakeTimers();
  core = new FakeCore();
  engine = new DesktopRecordingEngine(desktopPlatformInfo('Linux x86_64', 'X11; Linux'));
  statuses = [];
  errors = [];
  engine.onStatusChange((s) => statuses.push(s));
  engine.onError((e) => errors.push(e as RecordingError));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

afterEach(() => {
  engine.dispose();
  takePendingRecording();
  core.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const started = async () => {
  await engine.start(['microphone', 'system']);
  statuses.length = 0;
};

describe('status table', () => {
  type Case = { name: string; run: () => Promise<unknown>; want: RecordingStatus[]; fails?: boolean };
  it.each<Case>([
    { name: 'start', run: () => engine.start(['microphone']), want: ['requesting_permission', 'recording'] },
    {
      name: 'start with the microphone refused',
      run: async () => {
        core.microphone = 'denied';
        await engine.start(['microphone']);
      },
      want: ['requesting_permission', 'error'],
      fails: true,
    },
    {
      name: 'start the core refuses',
      run: async () => {
        core.failures.set('start_recording', 'Storage is full');
        await engine.start(['microphone']);
      },
      want: ['requesting_permission', 'error'],
      fails: true,
    },
    { name: 'pause', run: async () => (await started(), engine.pause()), want: ['paused'] },
    {
      name: 'resume',
      run: async () => (await started(), await engine.pause(), engine.resume()),
      want: ['paused', 'recording'],
    },
    { name: 'stop', run: async () => (await started(), engine.stop()), want: ['stopped'] },
    {
      name: 'stop the core refuses',
      run: async () => {
        await started();
        core.failures.set('stop_recording', 'File size exceeds limit (300 bytes > 200 bytes)');
        await engine.stop();
      },
      want: ['error'],
      fails: true,
    },
    {
      name: 'stop whose file cannot be read back',
      run: async () => {
        await started();
        core.failures.set('read_recording_file', 'Failed to read recording file: gone');
        await engine.stop();
      },
      want: ['stopped'],
      fails: true,
    },
    { name: 'cancel', run: async () => (await started(), engine.cancel()), want: ['idle'] },
    { name: 'keep for recovery', run: async () => (await started(), engine.preserveForRecovery()), want: ['idle'] },
    {
      name: 'stop the previous recording',
      run: async () => (await started(), engine.stopPreviousRecording()),
      want: ['idle'],
    },
    {
      name: 'permission request',
      run: () => engine.requestPermissions(['microphone']),
      want: ['requesting_permission', 'idle'],
    },
  ])('$name → $want', async ({ run, want, fails }) => {
    const outcome = run().then(
      () => 'ok',
      () => 'failed',
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(await outcome).toBe(fails ? 'failed' : 'ok');
    expect(statuses).toEqual(want);
  });

  it('refuses a second start while live, without a status change or error event', async () => {
    await started();
    await expect(engine.start(['microphone'])).rejects.toThrow('Already recording');
    expect(statuses).toEqual([]);
    expect(errors).toEqual([]);
  });

  it('pause and resume refuse from the wrong state and keep the status on a core failure', async () => {
    await expect(engine.pause()).rejects.toThrow('Not recording');
    await expect(engine.resume()).rejects.toThrow('Not paused');
    await started();
    core.failures.set('pause_recording', 'Recording not active');
    await expect(engine.pause()).rejects.toThrow('Recording not active');
    expect(engine.getStatus()).toBe('recording');
    expect(errors.map((e) => e.code)).toEqual(['UNKNOWN']);
  });

  it('names the permission answer and does not start against it', async () => {
    core.microphone = 'prompt';
    await expect(engine.start(['microphone'])).rejects.toThrow('The microphone permission request was not answered');
    core.microphone = 'denied';
    await expect(engine.start(['microphone'])).rejects.toThrow('Microphone permission is denied');
    expect(errors.map((e) => e.code)).toEqual(['PERMISSION_DENIED_MICROPHONE', 'PERMISSION_DENIED_MICROPHONE']);
    expect(core.count('start_recording')).toBe(0);
    expect(isDesktopRecordingOwned()).toBe(false);
  });

  it('maps a refused start to its code and leaves the ownership free', async () => {
    core.failures.set('start_recording', 'Already recording');
    await expect(engine.start(['microphone'])).rejects.toThrow('Already recording');
    expect(errors[0]?.code).toBe('RECORDING_ALREADY_ACTIVE');
    expect(errors[0]?.message).toBe('Already recording');
    expect(isDesktopRecordingOwned()).toBe(false);
  });

  it('reports a file that cannot be read back with its path, the audio staying on disk', async () => {
    await started();
    core.failures.set('read_recording_file', 'Failed to read recording file: gone');
    const failure = await engine.stop().catch((e: Error) => e);
    expect(String(failure)).toMatch(
      /Recording was saved to \/rec\/recording_1\.ogg but could not be read back: Error: Unable to read recording file/,
    );
    expect(errors.at(-1)?.code).toBe('UNKNOWN');
    expect(core.files.has('/rec/recording_1.ogg')).toBe(true);
  });
});

describe('start and stop', () => {
  it('drains earlier warnings before the start, so they cannot end the new recording', async () => {
    core.warnings = ['Some recorded audio could not be recovered — the saved recording may be incomplete.'];
    await engine.start(['microphone']);
    const cmds = core.commands();
    expect(cmds.indexOf('get_capture_error')).toBeLessThan(cmds.indexOf('start_recording'));
    await vi.advanceTimersByTimeAsync(4000);
    expect(engine.getStatus()).toBe('recording');
    expect(errors).toEqual([]);
  });

  it('leaves the project id out when none is set and sends it when set', async () => {
    await engine.start(['microphone']);
    await engine.stop();
    engine.setProjectId('p-1');
    await engine.start(['microphone', 'system']);
    const starts = core.shell.calls.filter((c) => c.cmd === 'start_recording').map((c) => c.args);
    expect(starts).toEqual([{ sources: ['microphone'] }, { sources: ['microphone', 'system'], projectId: 'p-1' }]);
  });

  it('hands back the file as a typed blob with its path, and owns the recording only while live', async () => {
    await engine.start(['microphone']);
    expect(isDesktopRecordingOwned()).toBe(true);
    const done = await engine.stop();
    expect(isDesktopRecordingOwned()).toBe(false);
    vi.useRealTimers();
    expect(done.localPath).toBe('/rec/recording_1.ogg');
    expect(done.blob.type).toBe('audio/ogg');
    expect([...(await blobBytes(done.blob))]).toEqual(core.files.get('/rec/recording_1.ogg'));
  });

  it('counts time without the pauses', async () => {
    await engine.start(['microphone']);
    await vi.advanceTimersByTimeAsync(10_000);
    await engine.pause();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(engine.getProgress().duration).toBe(10);
    await engine.resume();
    await vi.advanceTimersByTimeAsync(5_000);
    const p = engine.getProgress();
    expect(p.duration).toBe(15);
    expect(p.estimatedSizeKB).toBe(240);
    expect(p.hasSystemAudio).toBe(true);
  });
});

describe('interleavings', () => {
  it('a stop waits for a save that is under way, and no save starts afterwards', async () => {
    await started();
    const save = core.hold('save_chunk');
    const saving = engine.saveChunk();
    const stopping = engine.stop();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.count('stop_recording')).toBe(0);
    save.resolve();
    await saving;
    await stopping;
    expect(core.commands().filter((c) => c === 'save_chunk' || c === 'stop_recording')).toEqual([
      'save_chunk',
      'stop_recording',
    ]);
    await engine.saveChunk();
    expect(core.count('save_chunk')).toBe(1);
  });

  it('a dispose during the start cancels the recording once the core has answered', async () => {
    const start = core.hold('start_recording');
    const starting = engine.start(['microphone']);
    await vi.advanceTimersByTimeAsync(0);
    engine.dispose();
    expect(core.count('cancel_recording')).toBe(0);
    start.resolve();
    await starting;
    expect(core.count('cancel_recording')).toBe(1);
    expect(core.status).toBe('idle');
    expect(isDesktopRecordingOwned()).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(core.count('get_audio_level')).toBe(0);
  });

  it.each([
    { name: 'cancel', end: () => engine.cancel() },
    { name: 'keep for recovery', end: () => engine.preserveForRecovery() },
  ])('dispose right after $name sends no second cancel', async ({ end }) => {
    await started();
    const ending = end();
    engine.dispose();
    await ending;
    await vi.advanceTimersByTimeAsync(0);
    expect(core.count('cancel_recording')).toBeLessThanOrEqual(1);
    if (core.count('stop_recording_for_recovery') === 1) expect(core.count('cancel_recording')).toBe(0);
  });

  it('a dispose of a live recording nobody ended cancels it', async () => {
    await started();
    engine.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.count('cancel_recording')).toBe(1);
    expect(isDesktopRecordingOwned()).toBe(false);
  });

  it('keep for recovery on an idle engine does nothing', async () => {
    await engine.preserveForRecovery();
    expect(core.count('stop_recording_for_recovery')).toBe(0);
  });

  it('a failing keep still releases the ownership and passes the failure on', async () => {
    await started();
    core.failures.set('stop_recording_for_recovery', 'Recording error: disk');
    await expect(engine.preserveForRecovery()).rejects.toThrow('Recording error: disk');
    expect(isDesktopRecordingOwned()).toBe(false);
  });
});

describe('polls', () => {
  it('feeds the meter from the level, between 0 and 1, and stops polling after the stop', async () => {
    await started();
    core.level = 255;
    await vi.advanceTimersByTimeAsync(70);
    expect(engine.getProgress().audioLevel).toBe(1);
    core.level = 51;
    await vi.advanceTimersByTimeAsync(70);
    expect(engine.getProgress().audioLevel).toBeCloseTo(0.2);
    await engine.stop();
    const readings = core.count('get_audio_level');
    await vi.advanceTimersByTimeAsync(2000);
    expect(core.count('get_audio_level')).toBe(readings);
    expect(engine.getProgress().audioLevel).toBe(0);
  });

  it('hands a progress snapshot to its listeners every second', async () => {
    const seen: number[] = [];
    engine.onProgress((p) => seen.push(p.duration));
    await started();
    await vi.advanceTimersByTimeAsync(3000);
    expect(seen).toEqual([1, 2, 3]);
  });

  it('auto-saves every minute while recording, never while paused', async () => {
    await started();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(core.count('save_chunk')).toBe(1);
    expect(engine.getProgress().lastAutoSaveTime?.getTime()).toBe(Date.now());
    await engine.pause();
    await vi.advanceTimersByTimeAsync(180_000);
    expect(core.count('save_chunk')).toBe(1);
    await engine.resume();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(core.count('save_chunk')).toBe(2);
  });

  it('a capture failure while paused ends the recording through a stop and hands it over', async () => {
    await started();
    await engine.pause();
    core.warnings.push('Microphone capture failed: device unplugged');
    await vi.advanceTimersByTimeAsync(2000);
    expect(core.count('stop_recording')).toBe(1);
    expect(engine.getStatus()).toBe('stopped');
    expect(errors.map((e) => [e.code, e.message])).toEqual([
      ['RECORDING_INTERRUPTED', 'Microphone capture failed: device unplugged'],
    ]);
    expect(peekPendingRecording()).toMatchObject({
      reason: 'engine-stop',
      message: 'Microphone capture failed: device unplugged',
      recording: { localPath: '/rec/recording_1.ogg' },
    });
  });

  it("the core's length cap is the maximum-duration outcome, not an interruption", async () => {
    await started();
    const text = 'Maximum recording length reached (240 min). Recording stopped to save your audio.';
    core.warnings.push(text);
    await vi.advanceTimersByTimeAsync(2000);
    expect(errors.map((e) => [e.code, e.message])).toEqual([['MAX_DURATION_REACHED', text]]);
    expect(peekPendingRecording()?.recording.localPath).toBe('/rec/recording_1.ogg');
  });

  it('a failed poll is ignored and the next tick reads again', async () => {
    await started();
    core.failures.set('get_capture_error', 'Unknown error: busy');
    await vi.advanceTimersByTimeAsync(2000);
    core.failures.delete('get_capture_error');
    core.warnings.push('System-audio capture failed: gone');
    await vi.advanceTimersByTimeAsync(2000);
    expect(engine.getStatus()).toBe('stopped');
  });
});

describe('recovery and the orphan check', () => {
  it('turns savedAt seconds into a date-time and answers null on failure', async () => {
    core.recovery = { id: 's', projectId: null, duration: 4, savedAt: 1_700_000_000, chunkCount: 1 };
    expect((await engine.getRecoveryInfo())?.savedAt.getTime()).toBe(1_700_000_000_000);
    core.failures.set('get_recovery_info', 'Unknown error: x');
    expect(await engine.getRecoveryInfo()).toBeNull();
  });

  it('recovers into a registered blob, and answers null when the core fails', async () => {
    core.recovery = { id: 's', projectId: null, duration: 4, savedAt: 1, chunkCount: 1 };
    const done = await engine.recoverSession('s');
    expect(done?.localPath).toBe('/rec/recovered_1.ogg');
    core.failures.set('recover_session', 'Unknown error: No recovery data found');
    expect(await engine.recoverSession('s')).toBeNull();
  });

  it("does not take the page's own recording for an orphan, and sees one a reloaded page left", async () => {
    const start = core.hold('start_recording');
    const starting = engine.start(['microphone']);
    await vi.advanceTimersByTimeAsync(0);
    core.status = 'recording';
    expect(await isDesktopRecordingOrphaned()).toBe(false);
    start.resolve();
    core.status = 'idle';
    await starting;
    engine.dispose();
    core.status = 'paused';
    expect(await isDesktopRecordingOrphaned()).toBe(true);
    core.failures.set('get_status', 'x');
    expect(await isDesktopRecordingOrphaned()).toBe(false);
  });

  it('has no microphone settings page on Linux', async () => {
    await expect(engine.openAppSettings()).rejects.toThrow('This system has no microphone settings page to open');
  });
});
