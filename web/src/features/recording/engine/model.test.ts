// The core's error texts mapped to codes, the three byte transports of a
// recording file, and the registry that deletes only discarded recordings.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { coreErrorCode } from './coreErrors';
import {
  acceptRecordingIntoForm,
  discardNativeRecording,
  keepNativeRecording,
  rememberNativeRecording,
} from './nativeFiles';
import { toBytes } from './toBytes';
import { createRecordingEngine } from './createRecordingEngine';
import { desktopPlatformOf } from './platformInfo';

// Every recording error text of the core, in mixed case, plus the warnings.
describe('coreErrorCode', () => {
  it.each([
    ['Permission Denied For Microphone', 'PERMISSION_DENIED_MICROPHONE'],
    ['PERMISSION DENIED FOR SYSTEM AUDIO', 'PERMISSION_DENIED_SYSTEM_AUDIO'],
    ['System Audio Capture Is Not Available on this platform', 'SYSTEM_AUDIO_UNAVAILABLE'],
    ['no AUDIO input device found', 'DEVICE_NOT_FOUND'],
    ['Audio device is BUSY or unavailable', 'DEVICE_IN_USE'],
    ['STORAGE is full', 'STORAGE_FULL'],
    ['Recording not active', 'UNKNOWN'],
    ['ALREADY recording', 'RECORDING_ALREADY_ACTIVE'],
    ['Failed to initialize audio: no server', 'UNKNOWN'],
    ['Recording error: disk', 'UNKNOWN'],
    ['Maximum Recording Duration Exceeded (14400s)', 'MAX_DURATION_REACHED'],
    ['File size exceeds limit (300 bytes > 209715200 bytes)', 'UNKNOWN'],
    ['Unknown error: This recording is still running', 'UNKNOWN'],
    ['Recording error: permission denied for microphone', 'PERMISSION_DENIED_MICROPHONE'],
  ])('%s → %s', (text, code) => {
    expect(coreErrorCode(text)).toBe(code);
    expect(coreErrorCode(new Error(text))).toBe(code);
  });

  it('reads a rejection that is neither an error nor a text', () => {
    expect(coreErrorCode({ detail: 'storage is full' })).toBe('STORAGE_FULL');
    expect(coreErrorCode(undefined)).toBe('UNKNOWN');
  });
});

describe('toBytes', () => {
  const want = [0, 1, 127, 128, 255];
  it.each([
    ['an ArrayBuffer', () => new Uint8Array(want).buffer],
    [
      'a typed view on shared memory, at an offset',
      () => {
        const shared = new Uint8Array(new SharedArrayBuffer(8));
        shared.set(want, 2);
        return shared.subarray(2, 7);
      },
    ],
    ['an array of numbers', () => [...want]],
  ])('%s gives the same bytes in a buffer of its own', (_name, make) => {
    const bytes = toBytes(make());
    expect([...bytes]).toEqual(want);
    expect(bytes.buffer).toBeInstanceOf(ArrayBuffer);
    expect(bytes.byteLength).toBe(5);
  });

  it('never turns the array of numbers into its text', () => {
    expect(toBytes([49, 44, 50]).byteLength).toBe(3);
  });

  it.each([[['a']], [[256]], [[1.5]], ['text'], [null]])('refuses %j', (raw) => {
    expect(() => toBytes(raw)).toThrow();
  });
});

describe('nativeRecordingFiles', () => {
  afterEach(() => vi.restoreAllMocks());

  it('deletes a discarded recording once, and never a kept one', async () => {
    const remove = vi.fn(async () => {});
    const a = new Blob(['a']);
    const b = new Blob(['b']);
    rememberNativeRecording(a, '/rec/a.ogg', remove);
    rememberNativeRecording(b, '/rec/b.ogg', remove);
    keepNativeRecording(b);
    expect(await discardNativeRecording(a)).toBe(true);
    expect(await discardNativeRecording(a)).toBe(false);
    expect(await discardNativeRecording(b)).toBe(false);
    expect(await discardNativeRecording(null)).toBe(false);
    expect(await discardNativeRecording(new Blob(['unknown']))).toBe(false);
    expect(remove.mock.calls).toEqual([['/rec/a.ogg']]);
  });

  it('remembers nothing for an empty path', async () => {
    const remove = vi.fn(async () => {});
    const a = new Blob(['a']);
    rememberNativeRecording(a, '', remove);
    expect(await discardNativeRecording(a)).toBe(false);
  });

  it('accepts into an open form, and discards into a closed one', async () => {
    const remove = vi.fn(async () => {});
    const a = new Blob(['a']);
    rememberNativeRecording(a, '/rec/a.ogg', remove);
    expect(acceptRecordingIntoForm(true, a)).toBe(true);
    expect(remove).not.toHaveBeenCalled();
    expect(acceptRecordingIntoForm(false, a)).toBe(false);
    await Promise.resolve();
    expect(remove).toHaveBeenCalledWith('/rec/a.ogg');
  });
});

describe('engine factory and platform', () => {
  it('makes a desktop engine for the three desktop platforms and refuses the rest', async () => {
    for (const p of ['desktop-windows', 'desktop-macos', 'desktop-linux'] as const) {
      expect((await createRecordingEngine(p)).getAnalyserNode()).toBeNull();
    }
    await expect(createRecordingEngine('web')).rejects.toThrow('Unsupported platform: web');
  });

  it.each([
    ['MacIntel', '', 'desktop-macos'],
    ['', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'desktop-macos'],
    ['Win32', '', 'desktop-windows'],
    ['', 'Mozilla/5.0 (Windows NT 10.0)', 'desktop-windows'],
    ['Linux x86_64', '', 'desktop-linux'],
    ['', 'Mozilla/5.0 (X11)', 'desktop-linux'],
    ['', '', 'desktop-macos'],
  ])('%j / %j → %s', (platform, agent, want) => {
    expect(desktopPlatformOf(platform, agent)).toBe(want);
  });
});
