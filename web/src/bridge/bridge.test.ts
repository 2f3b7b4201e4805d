// The bridge client against a fake __SHELL_INTERNALS__: replies decoded,
// errors carried, events delivered and stopped, channels serialized.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Channel, CommandError, decode, invoke, isShell, listen, NotInShellError, once, checkForUpdate } from './index';
import type { ShellEvent, ShellInternals } from './internals';

class FakeShell implements ShellInternals {
  replies = new Map<string, (args: Record<string, unknown>) => Promise<unknown>>();
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  callbacks = new Map<string, (m: unknown) => void>();
  handlers = new Map<string, Map<number, (e: ShellEvent) => void>>();
  next = 1;
  metadata = { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } };

  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    // Like the real bridge: arguments travel as JSON text.
    const wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    this.calls.push({ cmd, args: wire });
    const reply = this.replies.get(cmd);
    return reply ? reply(wire) : Promise.reject(`Command ${cmd} not found`);
  }
  transformCallback(cb: (m: unknown) => void): string {
    const id = `c${this.next++}`;
    this.callbacks.set(id, cb);
    return id;
  }
  unregisterCallback(id: string): void {
    this.callbacks.delete(id);
  }
  listen(event: string, handler: (e: ShellEvent) => void): number {
    const id = this.next++;
    if (!this.handlers.has(event)) this.handlers.set(event, new Map());
    this.handlers.get(event)?.set(id, handler);
    return id;
  }
  unlisten(event: string, id: number): void {
    this.handlers.get(event)?.delete(id);
  }
  fire(event: string, payload: unknown): void {
    this.handlers.get(event)?.forEach((h, id) => h({ event, id, payload }));
  }
  send(channelRef: unknown, message: unknown): void {
    const id = String(channelRef).replace('__CHANNEL__:', '');
    this.callbacks.get(id)?.(message);
  }
}

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  (globalThis as { window?: unknown }).window = { __SHELL_INTERNALS__: shell };
});
afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe('invoke', () => {
  it('decodes a reply into typed data', async () => {
    shell.replies.set('get_upload_queue_stats', async () => ({ pending: 1, uploading: 0, failed: 0, synced: 2, total: 3, extra: true }));
    const stats = await invoke('get_upload_queue_stats', { userId: 'u1' }, decode.object({ pending: decode.number, total: decode.number }));
    expect(stats).toEqual({ pending: 1, total: 3 });
    expect(shell.calls).toEqual([{ cmd: 'get_upload_queue_stats', args: { userId: 'u1' } }]);
  });

  const failures = [
    { name: 'display text', value: 'Recording is not active', message: 'Recording is not active', code: undefined },
    { name: 'private-mode object', value: { code: 'unavailable', message: 'Private mode is unavailable' }, message: 'Private mode is unavailable', code: 'unavailable' },
  ];
  it.each(failures)('rejects with a CommandError carrying the $name', async ({ value, message, code }) => {
    shell.replies.set('transcribe_recording', () => Promise.reject(value));
    const error = await invoke('transcribe_recording', {}, decode.unit).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CommandError);
    expect((error as CommandError).message).toBe(message);
    expect((error as CommandError).code).toBe(code);
    expect((error as CommandError).value).toEqual(value);
  });

  it('refuses a reply of the wrong shape', async () => {
    shell.replies.set('get_status', async () => 42);
    await expect(invoke('get_status', {}, decode.string)).rejects.toThrow('expected a string, got number');
  });

  it('accepts raw bytes as an ArrayBuffer or as the fallback array of numbers', async () => {
    shell.replies.set('read_recording_file', async () => new Uint8Array([1, 2, 3]).buffer);
    expect((await invoke('read_recording_file', { filePath: '/r.ogg' }, decode.bytes)).byteLength).toBe(3);
    expect(() => decode.bytes([1, 256])).toThrow('expected bytes');
    expect(new Uint8Array(decode.bytes([7, 8]))).toEqual(new Uint8Array([7, 8]));
  });

  it('fails clearly outside the shell', async () => {
    delete (globalThis as { window?: unknown }).window;
    expect(isShell()).toBe(false);
    await expect(invoke('get_status', {}, decode.string)).rejects.toBeInstanceOf(NotInShellError);
  });
});

describe('events', () => {
  it('delivers decoded payloads until unlisten, and drops malformed ones', async () => {
    const got: string[] = [];
    const stop = await listen('menu-action', decode.string, (e) => got.push(e.payload));
    shell.fire('menu-action', 'new-project');
    shell.fire('menu-action', 12);
    stop();
    stop();
    shell.fire('menu-action', 'zoom-in');
    expect(got).toEqual(['new-project']);
    expect(shell.handlers.get('menu-action')?.size).toBe(0);
  });

  it('once resolves with the first event and stops listening', async () => {
    const first = once('deep-link-received', decode.string);
    shell.fire('deep-link-received', 'quorvel://auth?x=1');
    shell.fire('deep-link-received', 'quorvel://other');
    expect(await first).toBe('quorvel://auth?x=1');
    await Promise.resolve();
    expect(shell.handlers.get('deep-link-received')?.size).toBe(0);
  });
});

describe('channels', () => {
  it('travels as a reference and delivers its messages in order', async () => {
    const seen: number[] = [];
    const progress = new Channel<{ fraction: number }>((m) => seen.push(m.fraction), decode.object({ fraction: decode.number }));
    shell.replies.set('download_speaker_models', async (args) => {
      shell.send(args.onProgress, { fraction: 0.5 });
      shell.send(args.onProgress, { fraction: 'bad' });
      shell.send(args.onProgress, { fraction: 1 });
      return null;
    });
    await invoke('download_speaker_models', { onProgress: progress }, decode.unit);
    expect(shell.calls[0]?.args.onProgress).toBe(`__CHANNEL__:${progress.id}`);
    expect(seen).toEqual([0.5, 1]);
    progress.close();
    expect(shell.callbacks.has(progress.id)).toBe(false);
  });
});

describe('plugins', () => {
  it('answers an update offer or null', async () => {
    shell.replies.set('plugin:updater|check', async () => ({ currentVersion: '1.1.3', version: '1.2.0', date: '', body: 'notes', rawJson: {} }));
    expect(await checkForUpdate()).toEqual({ currentVersion: '1.1.3', version: '1.2.0', date: '', body: 'notes' });
    shell.replies.set('plugin:updater|check', async () => null);
    expect(await checkForUpdate()).toBeNull();
  });
});
