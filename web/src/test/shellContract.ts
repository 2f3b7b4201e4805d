// The bridge contract, run once against the fake shell and once against the
// real injected bridge.js (behind a fake Qt web channel): what a page call
// sends, how replies, errors, raw bytes, events and channel messages arrive.
import { describe, expect, it } from 'vitest';
import type { ShellInternals } from '../bridge/internals';
import type { CommandHandler } from './fakeShell';

export interface ShellUnderTest {
  internals: ShellInternals;
  handle(cmd: string, handler: CommandHandler): void;
  emit(event: string, payload: unknown): void;
  send(channelRef: unknown, message: unknown): void;
  /** The argument object of the last call of `cmd` as the core received it. */
  received(cmd: string): unknown;
}

export function runShellContract(name: string, setup: () => ShellUnderTest) {
  describe(`shell contract: ${name}`, () => {
    it.each([
      { what: 'an object', reply: { pending: 1, nested: { ok: true } } },
      { what: 'null', reply: null },
      { what: 'a string', reply: 'idle' },
      { what: 'an array', reply: [1, 'two'] },
    ])('resolves with $what as the core answered it', async ({ reply }) => {
      const s = setup();
      s.handle('get_status', () => reply);
      await expect(s.internals.invoke('get_status', {})).resolves.toEqual(reply);
    });

    it('sends the arguments as JSON text: channels as references, undefined members dropped', async () => {
      const s = setup();
      s.handle('start_recording', () => null);
      const id = s.internals.transformCallback(() => {});
      const channel = { toJSON: () => `__CHANNEL__:${id}` };
      await s.internals.invoke('start_recording', {
        sources: ['microphone'],
        projectId: undefined,
        onProgress: channel,
      });
      expect(s.received('start_recording')).toEqual({ sources: ['microphone'], onProgress: `__CHANNEL__:${id}` });
    });

    it.each([
      { what: 'a display text', error: 'Recording is not active' },
      { what: 'a {code, message} object', error: { code: 'unavailable', message: 'Private mode is unavailable' } },
    ])('rejects with $what as the core sent it', async ({ error }) => {
      const s = setup();
      s.handle('transcribe_recording', () => {
        throw error;
      });
      await expect(s.internals.invoke('transcribe_recording', {})).rejects.toEqual(error);
    });

    it('answers raw bytes as an ArrayBuffer', async () => {
      const s = setup();
      s.handle('read_recording_file', () => new Uint8Array([1, 2, 3]).buffer);
      const reply = await s.internals.invoke('read_recording_file', { filePath: '/r.ogg' });
      expect(reply).toBeInstanceOf(ArrayBuffer);
      expect([...new Uint8Array(reply as ArrayBuffer)]).toEqual([1, 2, 3]);
    });

    it('answers concurrent calls each with its own reply', async () => {
      const s = setup();
      s.handle('get_status', () => 'idle');
      s.handle('get_machine_id', () => 'abc');
      const [a, b] = await Promise.all([s.internals.invoke('get_status'), s.internals.invoke('get_machine_id')]);
      expect([a, b]).toEqual(['idle', 'abc']);
    });

    it('delivers an event to every listener as {event, id, payload} until unlisten', async () => {
      const s = setup();
      await s.internals.invoke('get_status').catch(() => {}); // the channel is up
      const seen: unknown[] = [];
      const first = s.internals.listen('menu-action', (e) => seen.push(['first', e.event, e.payload, typeof e.id]));
      s.internals.listen('menu-action', (e) => seen.push(['second', e.payload]));
      s.emit('menu-action', 'new-project');
      s.internals.unlisten('menu-action', first);
      s.emit('menu-action', 'zoom-in');
      s.emit('upload:stats', { stats: {} });
      expect(seen).toEqual([
        ['first', 'menu-action', 'new-project', 'number'],
        ['second', 'new-project'],
        ['second', 'zoom-in'],
      ]);
    });

    it('delivers channel messages in order; a once callback only the first; none after unregister', async () => {
      const s = setup();
      await s.internals.invoke('get_status').catch(() => {});
      const got: unknown[] = [];
      const id = s.internals.transformCallback((m) => got.push(m));
      const onceId = s.internals.transformCallback((m) => got.push(['once', m]), true);
      s.send(`__CHANNEL__:${id}`, { fraction: 0.5 });
      s.send(`__CHANNEL__:${onceId}`, 1);
      s.send(`__CHANNEL__:${onceId}`, 2);
      s.send(`__CHANNEL__:${id}`, { fraction: 1 });
      s.internals.unregisterCallback(id);
      s.send(`__CHANNEL__:${id}`, { fraction: 2 });
      expect(got).toEqual([{ fraction: 0.5 }, ['once', 1], { fraction: 1 }]);
    });

    it('names the main window', () => {
      const s = setup();
      expect(s.internals.metadata.currentWindow.label).toBe('main');
      expect(s.internals.metadata.currentWebview).toEqual({ windowLabel: 'main', label: 'main' });
    });
  });
}
