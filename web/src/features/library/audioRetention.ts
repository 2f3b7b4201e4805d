// How long the backend keeps uploaded recordings, which decides whether a new
// recording is uploaded at all.
import { getProfile, type AudioRetention } from '../../backend';

export function normalizeAudioRetention(value: unknown): AudioRetention {
  return value === 'delete_after_processing' ? 'delete_after_processing' : '30_days';
}

export async function fetchAudioRetention(userId: string): Promise<AudioRetention> {
  try {
    return normalizeAudioRetention((await getProfile(userId))?.audio_retention);
  } catch {
    return '30_days';
  }
}

/** A recording without a transcript is the meeting's only copy and is always kept. */
export const shouldUploadAudio = (retention: AudioRetention, hasTranscript: boolean) =>
  !(retention === 'delete_after_processing' && hasTranscript);
