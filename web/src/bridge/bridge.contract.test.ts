// The real injected bridge (src/platform/shell/bridge.js) keeps the same
// contract as the fake shell. It runs here behind a fake Qt web channel whose
// native side answers like the shell's bridge object: reply(id, kind, text),
// event(name, text), channelMessage(id, text).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { expect, it } from 'vitest';
import type { ShellInternals } from './internals';
import type { CommandHandler } from '../test/fakeShell';
import { runShellContract } from '../test/shellContract';

type Slot = (...args: string[]) => void;
const signal = () => {
  const slots: Slot[] = [];
  return {
    connect: (slot: Slot) => void slots.push(slot),
    fire: (...args: string[]) => slots.forEach((s) => s(...args)),
  };
};

const handlers = new Map<string, CommandHandler>();
const received = new Map<string, unknown>();
const native = {
  reply: signal(),
  event: signal(),
  channelMessage: signal(),
  invoke(id: string, cmd: string, text: string) {
    const args = JSON.parse(text) as Record<string, unknown>;
    received.set(cmd, args);
    const handler = handlers.get(cmd);
    void (async () => {
      if (!handler) return native.reply.fire(id, 'error', JSON.stringify(`Command ${cmd} not found`));
      try {
        const value = await handler(args);
        if (value instanceof ArrayBuffer) {
          const b64 = Buffer.from(new Uint8Array(value)).toString('base64');
          return native.reply.fire(id, 'bytes', `data:application/octet-stream;base64,${b64}`);
        }
        native.reply.fire(id, 'ok', JSON.stringify(value ?? null));
      } catch (error) {
        native.reply.fire(id, 'error', JSON.stringify(error));
      }
    })();
  },
};

// What the shell injects: the engine's transport as a global, and
// qwebchannel.js's class as a local of the one closure around it and
// bridge.js. The class hands over the channel's objects asynchronously.
const w = window as unknown as Record<string, unknown>;
w.qt = { webChannelTransport: { send: () => undefined, onmessage: null } };
class FakeQWebChannel {
  constructor(_transport: unknown, ready: (channel: unknown) => void) {
    setTimeout(() => ready({ objects: { bridge: native } }), 5);
  }
}
const source = readFileSync(resolve(__dirname, '../../../src/platform/shell/bridge.js'), 'utf8');
new Function('QWebChannel', source)(FakeQWebChannel);
const internals = (w.__SHELL_INTERNALS__ ?? null) as ShellInternals | null;

it('defines a frozen, non-configurable __SHELL_INTERNALS__ and hides QWebChannel', () => {
  expect(internals).not.toBeNull();
  expect(Object.isFrozen(internals)).toBe(true);
  expect(Object.getOwnPropertyDescriptor(window, '__SHELL_INTERNALS__')?.configurable).toBe(false);
  expect('QWebChannel' in window).toBe(false);
});

runShellContract('bridge.js', () => {
  handlers.clear();
  received.clear();
  return {
    internals: internals as ShellInternals,
    handle: (cmd, handler) => void handlers.set(cmd, handler),
    emit: (event, payload) => native.event.fire(event, JSON.stringify(payload)),
    send: (ref, message) =>
      native.channelMessage.fire(String(ref).replace('__CHANNEL__:', ''), JSON.stringify(message)),
    received: (cmd) => received.get(cmd),
  };
});
