// The audio recap of the minutes: asking the backend to write and voice it,
// and the toast each failure shows.
import { userText } from '../../backend';

export interface RecapAnswer {
  script: string;
  durationSeconds: number;
  wordCount: number;
  audioPath: string | null;
}

export const RECAP_TARGET_MINUTES = 2;

type Invoke = (name: string, body: Record<string, unknown>) => Promise<unknown>;

export async function requestAudioRecap(momId: string, invoke: Invoke): Promise<RecapAnswer> {
  const answer = (await invoke('generate-audio-recap', { momId, targetMinutes: RECAP_TARGET_MINUTES })) as Record<
    string,
    unknown
  > | null;
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return {
    script: typeof answer?.script === 'string' ? answer.script : '',
    durationSeconds: num(answer?.durationSeconds),
    wordCount: num(answer?.wordCount),
    audioPath: typeof answer?.audioPath === 'string' && answer.audioPath ? answer.audioPath : null,
  };
}

export function recapFailureToast(error: unknown): { title: string; description?: string } {
  const status = (error as { status?: unknown } | null)?.status;
  if (status === 409)
    return { title: 'Generation in progress', description: 'An audio recap is already being generated.' };
  if (status === 429) return { title: 'Rate limit exceeded' };
  return { title: 'Generation failed', description: userText(error, "The recap couldn't be made. Try again.") };
}
