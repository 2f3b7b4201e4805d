// The core updates a meeting's sync status itself while it uploads the
// recording; those updates come back through the change feed and are this
// computer's own, so every upload event notes its meeting as written here.
import { hasDesktopShell, listenTo, type UnlistenFn } from '../bridge';
import { localWrites } from './localWrites';

let listening: Promise<UnlistenFn> | null = null;

/** Starts noting the core's meeting writes once per page; nothing outside the shell. */
export function noteCoreMeetingWrites(): void {
  if (listening || !hasDesktopShell()) return;
  listening = listenTo('upload:progress', ({ payload }) => localWrites.note('meetings', payload.meetingId)).catch(
    (error: unknown) => {
      console.warn('[backend] could not follow the core upload events', error);
      listening = null;
      return () => {};
    },
  );
}
