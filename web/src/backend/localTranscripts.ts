// A transcript made on this computer goes to the backend through its
// "save-local-transcript" function (which stores the text and its segments and
// marks the meeting as transcribed on the device), never as a plain row.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { readInvokeErrorBody } from './edgeFunctions';

export const LOCAL_TRANSCRIPT_SAVE_FAILED = 'The transcript could not be saved';

export interface LocalTranscriptSave {
  meetingId: string;
  content: string;
  /** The on-device segments, or [] when the user edited the text. */
  segments: readonly unknown[];
  durationSeconds: number | null;
  engine: string;
  locale: string;
}

const nonBlank = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() ? v : undefined);

/**
 * Saves the transcript; a failure throws an Error whose message is, first
 * that applies: the answer's `error`, the failed body's `error`, the
 * transport's message, or LOCAL_TRANSCRIPT_SAVE_FAILED.
 */
export async function saveLocalTranscript(
  save: LocalTranscriptSave,
  client: Pick<SupabaseClient, 'functions'> = supabase,
): Promise<void> {
  const { data, error } = await client.functions.invoke<{ error?: unknown }>('save-local-transcript', {
    body: { ...save },
  });
  const answered = nonBlank((data as { error?: unknown } | null)?.error);
  if (!error && !answered) return;
  const message =
    answered ??
    nonBlank((await readInvokeErrorBody(error))?.error) ??
    nonBlank((error as { message?: unknown } | null)?.message) ??
    LOCAL_TRANSCRIPT_SAVE_FAILED;
  throw new Error(message);
}

/** How many transcripts the meeting has (an exact count; no rows are fetched). */
export async function countTranscripts(
  meetingId: string,
  db: Pick<SupabaseClient, 'from'> = supabase,
): Promise<number> {
  const { count, error } = await db
    .from('transcripts')
    .select('id', { count: 'exact', head: true })
    .eq('meeting_id', meetingId);
  if (error) throw error;
  if (typeof count !== 'number') throw new Error('The backend gave no transcript count');
  return count;
}
