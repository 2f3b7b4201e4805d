// The 64-bar picture of a file for the import preview. Decoding holds the
// whole file as samples, so it runs only for files within a bound of size
// and of probed length; anything longer or of unknown length gets the plain
// player instead, and a file within the import limits cannot exhaust memory.
import { WAVEFORM_BAR_COUNT } from './model';

export interface WaveformData {
  peaks: number[];
  durationSeconds: number;
}

/** Files above either bound are not decoded for the preview. */
export const WAVEFORM_MAX_BYTES = 100 * 1024 * 1024;
export const WAVEFORM_MAX_SECONDS = 15 * 60;
/** Decoding at a low rate keeps the sample buffer small; the picture needs no more. */
const WAVEFORM_SAMPLE_RATE = 8000;

export function canDrawWaveform(sizeBytes: number, durationSeconds: number | null): boolean {
  return durationSeconds !== null && durationSeconds <= WAVEFORM_MAX_SECONDS && sizeBytes <= WAVEFORM_MAX_BYTES;
}

/** Each of 64 equal runs' largest absolute sample, scaled so the largest bar is 1. */
export function waveformPeaks(samples: Float32Array, bars = WAVEFORM_BAR_COUNT): number[] {
  const perBar = Math.floor(samples.length / bars);
  const peaks = new Array<number>(bars).fill(0);
  if (perBar === 0) return peaks;
  for (let bar = 0; bar < bars; bar++) {
    let peak = 0;
    for (let i = bar * perBar, end = i + perBar; i < end; i++) {
      const v = Math.abs(samples[i]!);
      if (v > peak) peak = v;
    }
    peaks[bar] = peak;
  }
  const top = Math.max(...peaks);
  return top > 0 ? peaks.map((p) => p / top) : peaks;
}

/** The waveform of a file within the bounds, or none (outside them, or when the web view cannot decode it). */
export async function generateWaveform(file: Blob, durationSeconds: number | null): Promise<WaveformData | null> {
  if (!canDrawWaveform(file.size, durationSeconds)) return null;
  let context: OfflineAudioContext | null = null;
  try {
    context = new OfflineAudioContext(1, 1, WAVEFORM_SAMPLE_RATE);
    const buffer = await context.decodeAudioData(await file.arrayBuffer());
    return { peaks: waveformPeaks(buffer.getChannelData(0)), durationSeconds: buffer.duration };
  } catch {
    return null;
  }
}
