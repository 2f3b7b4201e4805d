// The app-wide events of the core, each with the decoder of its payload.
// listenTo() is the typed form of listen() for these names.
import { object, string, type Decoder } from './decode';
import { listen, type Event, type UnlistenFn } from './event';
import { queueStats, uploadProgress } from './wire';

export const EVENTS = {
  'menu-action': string,
  'deep-link-received': string,
  'upload:stats': object({ stats: queueStats }),
  'upload:progress': uploadProgress,
  'upload:auth-required': string,
} as const satisfies Record<string, Decoder<unknown>>;

export type EventName = keyof typeof EVENTS;
export type EventPayload<N extends EventName> = ReturnType<(typeof EVENTS)[N]>;

export function listenTo<N extends EventName>(
  name: N,
  handler: (event: Event<EventPayload<N>>) => void,
): Promise<UnlistenFn> {
  return listen(name, EVENTS[name] as Decoder<EventPayload<N>>, handler);
}
