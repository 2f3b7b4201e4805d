// The one fake of window.__SHELL_INTERNALS__ for the page's tests. It behaves
// as the real injected bridge (src/platform/shell/bridge.js) does — the same
// contract suite runs against both (shellContract.ts): arguments travel as
// JSON text, a handler's value or thrown value is the reply or the error,
// events reach every listener as {event, id, payload}, channel messages reach
// their callback in order.
import type { ShellEvent, ShellInternals } from '../bridge/internals';

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

const CHANNEL_PREFIX = '__CHANNEL__:';

export class FakeShell implements ShellInternals {
  readonly calls: ShellCall[] = [];
  readonly metadata = {
    currentWindow: { label: 'main' },
    currentWebview: { windowLabel: 'main', label: 'main' },
  };
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly callbacks = new Map<string, (message: unknown) => void>();
  private readonly listeners = new Map<string, Map<number, (event: ShellEvent) => void>>();
  private nextId = 1;

  /** Answers `cmd` with `handler` (its return value, awaited, or what it throws). */
  handle(cmd: string, handler: CommandHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    let wire: Record<string, unknown>;
    try {
      wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    } catch (e) {
      return Promise.reject(String(e));
    }
    this.calls.push({ cmd, args: wire });
    const handler = this.handlers.get(cmd);
    if (!handler) return Promise.reject(`Command ${cmd} not found`);
    return (async () => {
      const value = await handler(wire);
      if (value instanceof ArrayBuffer) return value;
      // Replies travel as JSON text too.
      return value === undefined ? null : (JSON.parse(JSON.stringify(value)) as unknown);
    })().catch((error: unknown) => {
      throw error instanceof Error ? error.message : error;
    });
  }

  transformCallback(callback: (message: unknown) => void, once = false): string {
    const id = `fake:c${this.nextId++}`;
    this.callbacks.set(
      id,
      once
        ? (m) => {
            this.callbacks.delete(id);
            callback(m);
          }
        : callback,
    );
    return id;
  }

  unregisterCallback(id: string): void {
    this.callbacks.delete(id);
  }

  listen(event: string, handler: (event: ShellEvent) => void): number {
    const id = this.nextId++;
    if (!this.listeners.has(event)) this.listeners.set(event, new Map());
    this.listeners.get(event)?.set(id, handler);
    return id;
  }

  unlisten(event: string, id: number): void {
    this.listeners.get(event)?.delete(id);
  }

  /** The core emits an app-wide event. */
  emit(event: string, payload: unknown): void {
    const value = JSON.parse(JSON.stringify(payload ?? null)) as unknown;
    this.listeners.get(event)?.forEach((handler, id) => {
      try {
        handler({ event, id, payload: value });
      } catch (e) {
        console.error(e);
      }
    });
  }

  /** The core sends a message on a channel argument (its "__CHANNEL__:<id>" reference). */
  send(channelRef: unknown, message: unknown): void {
    const id = String(channelRef).startsWith(CHANNEL_PREFIX) ? String(channelRef).slice(CHANNEL_PREFIX.length) : '';
    this.callbacks.get(id)?.(JSON.parse(JSON.stringify(message ?? null)));
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  hasCallback(id: string): boolean {
    return this.callbacks.has(id);
  }
}

/** Installs a fresh fake as the window's bridge; the returned function removes it. */
export function installFakeShell(shell = new FakeShell()): { shell: FakeShell; uninstall: () => void } {
  Object.defineProperty(window, '__SHELL_INTERNALS__', { value: shell, configurable: true, writable: false });
  return {
    shell,
    uninstall: () => {
      delete (window as { __SHELL_INTERNALS__?: unknown }).__SHELL_INTERNALS__;
    },
  };
}
