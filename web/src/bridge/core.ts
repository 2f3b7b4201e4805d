// Commands and per-call channels over the shell bridge. invoke() answers the
// command's reply decoded into typed data, or rejects with a CommandError that
// carries the core's error value (a display text, or a {code, message} object).
import { type Decoder } from './decode';
import { internals } from './internals';

export class CommandError extends Error {
  readonly command: string;
  /** The core's error value as it arrived. */
  readonly value: unknown;
  constructor(command: string, value: unknown) {
    super(typeof value === 'string' ? value : errorText(value));
    this.name = 'CommandError';
    this.command = command;
    this.value = value;
  }
  /** The private-mode error code, when the error is a {code, message} object. */
  get code(): string | undefined {
    const v = this.value as { code?: unknown } | null;
    return v && typeof v === 'object' && typeof v.code === 'string' ? v.code : undefined;
  }
}

function errorText(value: unknown): string {
  const v = value as { message?: unknown } | null;
  if (v && typeof v === 'object' && typeof v.message === 'string') return v.message;
  try {
    return JSON.stringify(value);
  } catch {
    return String(value);
  }
}

const CHANNEL_PREFIX = '__CHANNEL__:';

/** What a command's channel argument must be: something that travels as its reference. */
export interface ChannelRef {
  readonly id: string;
  toJSON(): string;
}

/** A progress channel passed as a command argument; messages arrive in order. */
export class Channel<T = unknown> {
  readonly id: string;
  private handler: ((message: T) => void) | undefined;
  private readonly decode: Decoder<T> | undefined;

  constructor(onmessage?: (message: T) => void, decode?: Decoder<T>) {
    this.handler = onmessage;
    this.decode = decode;
    this.id = internals().transformCallback((raw) => {
      let message: T;
      try {
        message = this.decode ? this.decode(raw) : (raw as T);
      } catch (e) {
        console.error('[bridge] dropped a malformed channel message', e);
        return;
      }
      this.handler?.(message);
    });
  }

  set onmessage(handler: (message: T) => void) {
    this.handler = handler;
  }

  /** Stops delivery; later messages are dropped. */
  close(): void {
    internals().unregisterCallback(this.id);
  }

  toJSON(): string {
    return CHANNEL_PREFIX + this.id;
  }
}

export async function invoke<T>(command: string, args: Record<string, unknown>, decode: Decoder<T>): Promise<T> {
  const shell = internals();
  let reply: unknown;
  try {
    reply = await shell.invoke(command, args);
  } catch (value) {
    throw new CommandError(command, value);
  }
  return decode(reply);
}
