// App-wide events from the core ("menu-action", "deep-link-received",
// "upload:stats", ...). listen() resolves to the function that stops listening.
import { type Decoder } from './decode';
import { internals } from './internals';

export type UnlistenFn = () => void;

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export async function listen<T>(
  event: string,
  decode: Decoder<T>,
  handler: (event: Event<T>) => void,
): Promise<UnlistenFn> {
  const shell = internals();
  const id = shell.listen(event, (raw) => {
    let payload: T;
    try {
      payload = decode(raw.payload);
    } catch (e) {
      console.error(`[bridge] dropped a malformed ${event} event`, e);
      return;
    }
    handler({ event: raw.event, id: raw.id, payload });
  });
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    shell.unlisten(event, id);
  };
}

/** The first event of this name, then stops listening. */
export async function once<T>(event: string, decode: Decoder<T>): Promise<T> {
  return new Promise<T>((resolve) => {
    let stop: UnlistenFn | undefined;
    let done = false;
    void listen(event, decode, (e) => {
      done = true;
      stop?.();
      resolve(e.payload);
    }).then((fn) => {
      stop = fn;
      if (done) fn();
    });
  });
}
