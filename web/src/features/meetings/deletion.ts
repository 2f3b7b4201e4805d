// Deleting meetings and projects: storage first, rows second. Queued uploads
// are cancelled in both queues, every stored object of each meeting is removed
// (in batches of at most 100), and only then the row goes; a storage failure
// leaves the row in place so the deletion can be retried.
import { audioObjectPath } from '../../backend';

export interface DeletionPorts {
  /** Cancels the meeting's entries in the desktop queue and the page's own queue. */
  cancelQueuedUploads(meetingId: string): Promise<void>;
  /** audio_url of each meeting and recap_audio_path of each of their minutes. */
  readStoredPaths(
    meetingIds: readonly string[],
  ): Promise<{ audioUrls: (string | null)[]; recapPaths: (string | null)[] }>;
  removeObjects(paths: readonly string[]): Promise<void>;
  deleteMeetingRow(meetingId: string): Promise<void>;
  deleteProjectRow(projectId: string): Promise<void>;
  listProjectMeetingIds(projectId: string): Promise<string[]>;
}

async function removeStorageOf(meetingIds: readonly string[], ports: DeletionPorts): Promise<void> {
  for (const id of meetingIds) {
    await ports.cancelQueuedUploads(id).catch((e: unknown) => console.warn('Could not cancel queued uploads', e));
  }
  const { audioUrls, recapPaths } = await ports.readStoredPaths(meetingIds);
  const paths = [
    ...audioUrls.map((u) => audioObjectPath(u)),
    ...recapPaths.map((p) => (p && p.trim() ? p.trim() : null)),
  ].filter((p): p is string => p !== null);
  if (paths.length) await ports.removeObjects(paths);
}

export async function deleteMeetingWithStorage(meetingId: string, ports: DeletionPorts): Promise<void> {
  await removeStorageOf([meetingId], ports);
  await ports.deleteMeetingRow(meetingId);
}

export async function deleteProjectWithStorage(projectId: string, ports: DeletionPorts): Promise<void> {
  const meetingIds = await ports.listProjectMeetingIds(projectId);
  if (meetingIds.length) await removeStorageOf(meetingIds, ports);
  await ports.deleteProjectRow(projectId);
}
