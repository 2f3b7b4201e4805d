// The core's own sync-status updates, told by its upload events, count as
// written here, so their change events are not announced as another device's.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import { noteCoreMeetingWrites } from './coreWrites';
import { localWrites } from './localWrites';
import { startRealtimeSync } from './realtimeSync';
import type { ChangeListener, ChangePayload } from './realtimeChannel';

let uninstall = () => {};
afterEach(() => uninstall());

describe('noteCoreMeetingWrites', () => {
  it('an upload event marks its meeting, and the feed event of that meeting is not toasted', async () => {
    const fake = installFakeShell();
    uninstall = fake.uninstall;
    noteCoreMeetingWrites();
    noteCoreMeetingWrites(); // once per page
    await vi.waitFor(() => expect(fake.shell.listenerCount('upload:progress')).toBe(1));

    let feed: ChangeListener = () => {};
    const toast = vi.fn();
    startRealtimeSync('meetings', 'u1', 'p1', {
      queryClient: { invalidateQueries: vi.fn(async () => {}) },
      toast,
      subscribe: (_topic, _filter, listener) => {
        feed = listener;
        return () => {};
      },
    });
    fake.shell.emit('upload:progress', {
      entryId: 'e1',
      meetingId: 'm-core',
      status: 'synced',
      errorMessage: null,
      retryCount: 0,
    });
    expect(localWrites.wasWrittenHere('meetings', 'm-core')).toBe(true);
    const update = (id: string) =>
      ({ eventType: 'UPDATE', new: { id, sync_status: 'synced' }, old: { id } }) as unknown as ChangePayload;
    feed(update('m-core'));
    expect(toast).not.toHaveBeenCalled();
    feed(update('m-other'));
    expect(toast).toHaveBeenCalledWith('A meeting was updated on another device.', { duration: 3000 });
  });
});
