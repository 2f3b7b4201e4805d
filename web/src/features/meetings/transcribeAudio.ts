// Cloud transcription of an audio file after the speech check: the function
// "transcribe-audio" with the file, its length and the project.
import { invokeEdgeFunction, type EdgeFunctionError } from '../../backend';
import { checkForSpeech, heardNoSpeech } from '../speech-check';

export class NoSpeechHeard extends Error {
  constructor() {
    super('no speech heard');
    this.name = 'NoSpeechHeard';
  }
}

// A blob's bytes never change, so its measured length holds for as long as
// the blob lives: "Transcribe anyway" sends the same file without measuring again.
const measured = new WeakMap<Blob, number>();

/** The file's length in seconds from the media element's metadata; 0 when it cannot be read in 3 s. */
export async function measureDuration(file: Blob): Promise<number> {
  const known = measured.get(file);
  if (known !== undefined) return known;
  const seconds = await readDuration(file);
  if (seconds > 0) measured.set(file, seconds);
  return seconds;
}

function readDuration(file: Blob): Promise<number> {
  return new Promise((resolve) => {
    const url = URL.createObjectURL(file);
    const audio = document.createElement('audio');
    const done = (seconds: number) => {
      clearTimeout(timer);
      URL.revokeObjectURL(url);
      resolve(Number.isFinite(seconds) && seconds > 0 ? seconds : 0);
    };
    const timer = setTimeout(() => done(0), 3000);
    audio.preload = 'metadata';
    audio.onloadedmetadata = () => {
      if (Number.isFinite(audio.duration)) return done(audio.duration);
      // A stream without a length in its header: seek past the end to learn it.
      audio.ondurationchange = () => Number.isFinite(audio.duration) && done(audio.duration);
      audio.currentTime = 1e9;
    };
    audio.onerror = () => done(0);
    audio.src = url;
  });
}

export async function transcribeAudio(
  file: File,
  projectId: string | null,
  skipSpeechCheck: boolean,
): Promise<{ transcript: string; wordCount: number }> {
  const duration = await measureDuration(file);
  if (!skipSpeechCheck && heardNoSpeech(await checkForSpeech(file, { durationSeconds: duration || null }))) {
    throw new NoSpeechHeard();
  }
  const form = new FormData();
  form.append('audio', file);
  form.append('duration', String(Math.round(duration)));
  if (projectId) form.append('projectId', projectId);
  const answer = await invokeEdgeFunction<{ transcript?: unknown; wordCount?: unknown; error?: unknown }>(
    'transcribe-audio',
    form as unknown as Record<string, never>,
  );
  if (typeof answer?.error === 'string') throw new Error(answer.error);
  const transcript = typeof answer?.transcript === 'string' ? answer.transcript : '';
  const wordCount =
    typeof answer?.wordCount === 'number' ? answer.wordCount : transcript.split(/\s+/).filter(Boolean).length;
  return { transcript, wordCount };
}

export type { EdgeFunctionError };
