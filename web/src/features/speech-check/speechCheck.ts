// The page's speech check before an audio file goes out for transcription:
// decode a bounded prefix at a low rate, classify each channel, and answer
// "unknown" for anything it cannot measure (the audio is then sent as usual).
import { detectSpeech, SPEECH_ANALYSIS_BUDGET_MS, type DetectOptions, type SampleVerdict } from './detector';
import { boundedPrefix, SPEECH_CHECK_DECODE_RATE } from './decodeBounds';

export type SpeechCheck = SampleVerdict | 'unknown';

export const SPEECH_CHECK_MAX_BYTES = 41_943_040;
export const SPEECH_CHECK_TIMEOUT_MS = 15_000;

/** Decoded PCM, as an AudioBuffer offers it. */
export interface DecodedAudio {
  numberOfChannels: number;
  sampleRate: number;
  getChannelData(channel: number): Float32Array;
}

/** Decodes file bytes to PCM at the rate it was created with. */
export interface SpeechDecoder {
  decode(bytes: ArrayBuffer): Promise<DecodedAudio>;
  close?(): Promise<void> | void;
}

export interface SpeechCheckOptions {
  /** The file's length in seconds when known (bounds the decoded prefix). */
  durationSeconds?: number | null;
  /** Makes the decoder; null when the page offers no audio decoding. */
  createDecoder?: (sampleRate: number) => SpeechDecoder | null;
  timeoutMs?: number;
  detect?: DetectOptions;
}

/** The engine's own decoder: an offline audio context resampling to `sampleRate`. */
export function webAudioDecoder(sampleRate: number): SpeechDecoder | null {
  const Offline = (globalThis as { OfflineAudioContext?: typeof OfflineAudioContext }).OfflineAudioContext;
  if (!Offline) return null;
  const context = new Offline(1, 1, sampleRate);
  return { decode: (bytes) => context.decodeAudioData(bytes) };
}

/** True for the verdicts that stop a transcription request without asking. */
export function heardNoSpeech(verdict: SpeechCheck): boolean {
  return verdict === 'silent' || verdict === 'noise';
}

/** One channel's verdict, within the analysis budget. */
export function classifySamples(
  samples: ArrayLike<number>,
  sampleRate: number,
  options?: DetectOptions,
): SampleVerdict {
  return detectSpeech(samples, sampleRate, { budgetMs: SPEECH_ANALYSIS_BUDGET_MS, ...options }).verdict;
}

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T | 'timeout'> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<'timeout'>((resolve) => {
    timer = setTimeout(() => resolve('timeout'), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

/** Whether anyone speaks in the file; never fails. */
export async function checkForSpeech(file: Blob, options: SpeechCheckOptions = {}): Promise<SpeechCheck> {
  if (file.size === 0 || file.size > SPEECH_CHECK_MAX_BYTES) return 'unknown';
  let decoder: SpeechDecoder | null;
  try {
    decoder = (options.createDecoder ?? webAudioDecoder)(SPEECH_CHECK_DECODE_RATE);
  } catch {
    return 'unknown';
  }
  if (!decoder) return 'unknown';
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const prefix = boundedPrefix(bytes, options.durationSeconds ?? null);
    const decoded = await withTimeout(
      decoder.decode(prefix.bytes.slice().buffer as ArrayBuffer),
      options.timeoutMs ?? SPEECH_CHECK_TIMEOUT_MS,
    );
    if (decoded === 'timeout') return 'unknown';
    let sawNoise = false;
    for (let channel = 0; channel < Math.min(2, decoded.numberOfChannels); channel++) {
      const verdict = classifySamples(decoded.getChannelData(channel), decoded.sampleRate, options.detect);
      if (verdict === 'speech') return 'speech';
      if (verdict === 'noise') sawNoise = true;
    }
    // Only a prefix was read: the rest may hold the speech.
    if (prefix.cut) return 'unknown';
    return sawNoise ? 'noise' : 'silent';
  } catch {
    return 'unknown';
  } finally {
    try {
      await decoder.close?.();
    } catch {
      // closing is best effort
    }
  }
}
