// The deletion ports over the backend module and the desktop upload queue.
import {
  deleteMeetingRow,
  deleteProjectRow,
  listProjectMeetingIds,
  readStoredPaths,
  removeMeetingObjects,
} from '../../backend';
import { cancelUpload, getUploadQueueEntries, hasDesktopShell } from '../../bridge';
import type { DeletionPorts } from '../meetings';
import { getWebUploadQueue } from '../uploads';

/** Cancels a meeting's entries in the desktop queue. */
async function cancelDesktopEntries(meetingId: string): Promise<void> {
  if (!hasDesktopShell()) return;
  const entries = await getUploadQueueEntries({});
  for (const entry of entries) {
    if (entry.meetingId === meetingId && entry.status !== 'synced' && entry.status !== 'cancelled')
      await cancelUpload(entry.id);
  }
}

/** Cancels a meeting's entries in the page's own queue (picked files). */
async function cancelPageEntries(meetingId: string): Promise<void> {
  await getWebUploadQueue().cancelForMeetings([meetingId]);
}

export function backendDeletionPorts(
  cancelPageQueue: (meetingId: string) => Promise<void> = cancelPageEntries,
): DeletionPorts {
  return {
    cancelQueuedUploads: async (meetingId) => {
      await Promise.all([cancelDesktopEntries(meetingId), cancelPageQueue(meetingId)]);
    },
    readStoredPaths: (ids) => readStoredPaths(ids),
    removeObjects: (paths) => removeMeetingObjects(paths),
    deleteMeetingRow: (id) => deleteMeetingRow(id),
    deleteProjectRow: (id) => deleteProjectRow(id),
    listProjectMeetingIds: (id) => listProjectMeetingIds(id),
  };
}
