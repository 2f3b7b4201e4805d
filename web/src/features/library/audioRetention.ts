// How long the backend keeps uploaded recordings, which decides whether a new
// recording is uploaded at all.
import { getProfile, supabase, type AudioRetention } from '../../backend';

export function normalizeAudioRetention(value: unknown): AudioRetention {
  return value === 'delete_after_processing' ? 'delete_after_processing' : '30_days';
}

export async function fetchAudioRetention(
  userId: string,
  db: Pick<typeof supabase, 'from'> = supabase,
): Promise<AudioRetention> {
  try {
    return normalizeAudioRetention((await getProfile(userId, db))?.audio_retention);
  } catch {
    return '30_days';
  }
}

/** A recording without a transcript is the meeting's only copy and is always kept. */
export const shouldUploadAudio = (retention: AudioRetention, hasTranscript: boolean) =>
  !(retention === 'delete_after_processing' && hasTranscript);

export const SAVE_REFUSED = "Couldn't save your choice. Please try again.";

/** Saves the choice and reads the row back; no row back means the update was refused. */
export async function saveAudioRetention(
  userId: string,
  retention: AudioRetention,
  db: Pick<typeof supabase, 'from'> = supabase,
): Promise<void> {
  const { data, error } = await db
    .from('profiles')
    .update({ audio_retention: retention })
    .eq('id', userId)
    .select('id');
  if (error) throw error;
  if (!Array.isArray(data) || data.length === 0) throw new Error(SAVE_REFUSED);
}
