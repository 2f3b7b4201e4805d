// Object paths in the "meeting-files" bucket. A meeting's audio_url has been
// stored as a bare object path, prefixed with the bucket's name, and as a full
// storage address; all three reduce to the object path. A recap path holds the
// bucket's name as a folder and is used exactly as stored.
export const MEETING_FILES_BUCKET = 'meeting-files';

export function audioObjectPath(stored: string | null | undefined): string | null {
  let path = (stored ?? '').trim();
  const marker = `/${MEETING_FILES_BUCKET}/`;
  const at = path.indexOf(marker);
  if (at >= 0) {
    path = path.slice(at + marker.length);
    // A full address may carry a signature or fragment; it is not part of the name.
    if (/^[a-z][a-z0-9+.-]*:\/\//i.test(stored!.trim())) path = path.replace(/[?#].*$/, '');
  }
  if (path.startsWith(`${MEETING_FILES_BUCKET}/`)) path = path.slice(MEETING_FILES_BUCKET.length + 1);
  return path === '' ? null : path;
}

/** "{userId}/{meetingId}.{ext}"; ext from the file name's last dot part, "webm" without one. */
export function meetingAudioKey(userId: string, meetingId: string, fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const ext = dot > 0 && dot < fileName.length - 1 ? fileName.slice(dot + 1) : 'webm';
  return `${userId}/${meetingId}.${ext}`;
}
