// The bridge client against the fake shell: replies decoded,
// errors carried, events delivered and stopped, channels serialized.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Channel, CommandError, decode, invoke, isShell, listen, NotInShellError, once, checkForUpdate } from './index';
import { FakeShell, installFakeShell } from '../test/fakeShell';

let shell: FakeShell;
let uninstall: () => void;
beforeEach(() => {
  ({ shell, uninstall } = installFakeShell());
});
afterEach(() => uninstall());

describe('invoke', () => {
  it('decodes a reply into typed data', async () => {
    shell.handle('get_upload_queue_stats', async () => ({
      pending: 1,
      uploading: 0,
      failed: 0,
      synced: 2,
      total: 3,
      extra: true,
    }));
    const stats = await invoke(
      'get_upload_queue_stats',
      { userId: 'u1' },
      decode.object({ pending: decode.number, total: decode.number }),
    );
    expect(stats).toEqual({ pending: 1, total: 3 });
    expect(shell.calls).toEqual([{ cmd: 'get_upload_queue_stats', args: { userId: 'u1' } }]);
  });

  const failures = [
    { name: 'display text', value: 'Recording is not active', message: 'Recording is not active', code: undefined },
    {
      name: 'private-mode object',
      value: { code: 'unavailable', message: 'Private mode is unavailable' },
      message: 'Private mode is unavailable',
      code: 'unavailable',
    },
  ];
  it.each(failures)('rejects with a CommandError carrying the $name', async ({ value, message, code }) => {
    shell.handle('transcribe_recording', () => {
      throw value;
    });
    const error = await invoke('transcribe_recording', {}, decode.unit).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CommandError);
    expect((error as CommandError).message).toBe(message);
    expect((error as CommandError).code).toBe(code);
    expect((error as CommandError).value).toEqual(value);
  });

  it('refuses a reply of the wrong shape', async () => {
    shell.handle('get_status', async () => 42);
    await expect(invoke('get_status', {}, decode.string)).rejects.toThrow('expected a string, got number');
  });

  it('accepts raw bytes as an ArrayBuffer or as the fallback array of numbers', async () => {
    shell.handle('read_recording_file', async () => new Uint8Array([1, 2, 3]).buffer);
    expect((await invoke('read_recording_file', { filePath: '/r.ogg' }, decode.bytes)).byteLength).toBe(3);
    expect(() => decode.bytes([1, 256])).toThrow('expected bytes');
    expect(new Uint8Array(decode.bytes([7, 8]))).toEqual(new Uint8Array([7, 8]));
  });

  it('fails clearly outside the shell', async () => {
    uninstall();
    expect(isShell()).toBe(false);
    await expect(invoke('get_status', {}, decode.string)).rejects.toBeInstanceOf(NotInShellError);
  });
});

describe('events', () => {
  it('delivers decoded payloads until unlisten, and drops malformed ones', async () => {
    const got: string[] = [];
    const stop = await listen('menu-action', decode.string, (e) => got.push(e.payload));
    shell.emit('menu-action', 'new-project');
    shell.emit('menu-action', 12);
    stop();
    stop();
    shell.emit('menu-action', 'zoom-in');
    expect(got).toEqual(['new-project']);
    expect(shell.listenerCount('menu-action')).toBe(0);
  });

  it('once resolves with the first event and stops listening', async () => {
    const first = once('deep-link-received', decode.string);
    shell.emit('deep-link-received', 'quorvel://auth?x=1');
    shell.emit('deep-link-received', 'quorvel://other');
    expect(await first).toBe('quorvel://auth?x=1');
    await Promise.resolve();
    expect(shell.listenerCount('deep-link-received')).toBe(0);
  });
});

describe('channels', () => {
  it('travels as a reference and delivers its messages in order', async () => {
    const seen: number[] = [];
    const progress = new Channel<{ fraction: number }>(
      (m) => seen.push(m.fraction),
      decode.object({ fraction: decode.number }),
    );
    shell.handle('download_speaker_models', async (args) => {
      shell.send(args.onProgress, { fraction: 0.5 });
      shell.send(args.onProgress, { fraction: 'bad' });
      shell.send(args.onProgress, { fraction: 1 });
      return null;
    });
    await invoke('download_speaker_models', { onProgress: progress }, decode.unit);
    expect(shell.calls[0]?.args.onProgress).toBe(`__CHANNEL__:${progress.id}`);
    expect(seen).toEqual([0.5, 1]);
    progress.close();
    expect(shell.hasCallback(progress.id)).toBe(false);
  });
});

describe('plugins', () => {
  it('answers an update offer or null', async () => {
    shell.handle('plugin:updater|check', async () => ({
      currentVersion: '1.1.3',
      version: '1.2.0',
      date: '',
      body: 'notes',
      rawJson: {},
    }));
    expect(await checkForUpdate()).toEqual({ currentVersion: '1.1.3', version: '1.2.0', date: '', body: 'notes' });
    shell.handle('plugin:updater|check', async () => null);
    expect(await checkForUpdate()).toBeNull();
  });
});
