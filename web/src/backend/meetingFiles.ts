// The private bucket "meeting-files": removing objects (at most 100 per
// request), signed addresses for playback, and listing a user's folder.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { MEETING_FILES_BUCKET } from './rows/audioPath';

export const REMOVE_BATCH_SIZE = 100;
export const SIGNED_URL_SECONDS = 3600;

type Storage = Pick<SupabaseClient, 'storage'>;

/** Object paths in batches of at most `size`. */
export function batches<T>(items: readonly T[], size: number = REMOVE_BATCH_SIZE): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** Removes the objects; a missing object is no error, a failed batch stops here and throws. */
export async function removeMeetingObjects(paths: readonly string[], client: Storage = supabase): Promise<void> {
  for (const batch of batches([...new Set(paths)])) {
    const { error } = await client.storage.from(MEETING_FILES_BUCKET).remove(batch);
    if (error) throw error;
  }
}

export async function signedMeetingFileUrl(path: string, client: Storage = supabase): Promise<string> {
  const { data, error } = await client.storage.from(MEETING_FILES_BUCKET).createSignedUrl(path, SIGNED_URL_SECONDS);
  if (error) throw error;
  return data.signedUrl;
}

export interface FolderEntry {
  name: string;
  size: number | null;
}

export async function listUserFolder(userId: string, client: Storage = supabase): Promise<FolderEntry[]> {
  const { data, error } = await client.storage.from(MEETING_FILES_BUCKET).list(userId, { limit: 1000 });
  if (error) throw error;
  return (data ?? []).map((entry) => {
    const size = (entry.metadata as { size?: unknown } | null)?.size;
    return { name: entry.name, size: typeof size === 'number' ? size : null };
  });
}
