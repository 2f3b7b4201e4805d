// A model-free speech detector over decoded mono samples: it measures voicing
// (a pitch-period autocorrelation peak) and syllabic rhythm (how often voiced
// runs start) and calls the audio speech, silence or noise. Pure computation,
// no page or platform dependency, so the backend's transcription function can
// run the same code.

export type SampleVerdict = 'speech' | 'silent' | 'noise';

export interface SpeechFeatures {
  /** Seconds analysed (after any cut by the time budget). */
  seconds: number;
  audibleSeconds: number;
  voicedSeconds: number;
  voicedRuns: number;
  /** Voiced runs per audible second. */
  onsetRate: number;
  /** Loudest frame after the voice-band filter, dBFS; -120 when silent. */
  peakDbfs: number;
  /** True when the time budget stopped the analysis before the end. */
  truncated: boolean;
}

export interface DetectOptions {
  /** Time allowed for the analysis, in milliseconds. */
  budgetMs?: number;
  /** Milliseconds clock; the budget is measured on it. */
  now?: () => number;
}

export const SPEECH_ANALYSIS_BUDGET_MS = 4000;
export const ANALYSIS_RATE_HZ = 8000;
export const AUDIBLE_FRAME_DBFS = -55;
export const VOICING_THRESHOLD = 0.5;
export const MIN_VOICED_RUNS = 3;
export const MIN_VOICED_SECONDS = 0.25;
export const MIN_ONSET_RATE = 0.2;

const HIGH_PASS_HZ = 150;
const FRAME_SECONDS = 0.032;
const HOP_SECONDS = 0.016;
const PITCH_MIN_HZ = 80;
const PITCH_MAX_HZ = 400;
const PRE_EMPHASIS = 0.95;
const MIN_RUN_FRAMES = 3;
const EARLY_STOP_RUNS = 20;
const CHECK_EVERY_FRAMES = 64;
const AUDIBLE_ENERGY = Math.pow(10, AUDIBLE_FRAME_DBFS / 10);
const SILENT_ENERGY = 1e-12;

/** Mean of each `factor` consecutive samples; always a new array. */
export function decimate(samples: ArrayLike<number>, factor: number): Float32Array {
  const out = new Float32Array(Math.floor(samples.length / factor));
  for (let i = 0; i < out.length; i++) {
    let sum = 0;
    for (let j = 0; j < factor; j++) sum += samples[i * factor + j]!;
    out[i] = sum / factor;
  }
  return out;
}

/** Second-order Butterworth high-pass (direct form I), in place on `x`. */
function highPassInPlace(x: Float32Array, rate: number, cornerHz: number): void {
  const w0 = (2 * Math.PI * cornerHz) / rate;
  const cos = Math.cos(w0);
  const alpha = Math.sin(w0) / (2 * Math.SQRT1_2);
  const a0 = 1 + alpha;
  const b0 = (1 + cos) / 2 / a0;
  const b1 = -(1 + cos) / a0;
  const b2 = b0;
  const a1 = (-2 * cos) / a0;
  const a2 = (1 - alpha) / a0;
  let x1 = 0;
  let x2 = 0;
  let y1 = 0;
  let y2 = 0;
  for (let i = 0; i < x.length; i++) {
    const x0 = x[i]!;
    const y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0;
    x[i] = y0;
  }
}

/** The largest positive local peak of the normalised autocorrelation in the pitch lags. */
function frameVoicing(frame: Float32Array, lo: number, hi: number, corr: Float64Array): number {
  const L = frame.length;
  const last = Math.min(hi + 1, L - 2);
  for (let k = lo - 1; k <= last; k++) {
    let cross = 0;
    let e0 = 0;
    let e1 = 0;
    for (let i = 0; i + k < L; i++) {
      const a = frame[i]!;
      const b = frame[i + k]!;
      cross += a * b;
      e0 += a * a;
      e1 += b * b;
    }
    corr[k] = e0 === 0 || e1 === 0 ? 0 : cross / Math.sqrt(e0 * e1);
  }
  let best = 0;
  for (let k = lo; k <= last - 1; k++) {
    const c = corr[k]!;
    if (c > best && c >= corr[k - 1]! && c >= corr[k + 1]!) best = c;
  }
  return best;
}

export function measureSpeech(
  samples: ArrayLike<number>,
  sampleRate: number,
  options: DetectOptions = {},
): SpeechFeatures {
  const budgetMs = options.budgetMs ?? SPEECH_ANALYSIS_BUDGET_MS;
  const now = options.now ?? (() => performance.now());
  const started = now();

  const factor = Math.max(1, Math.round(sampleRate / ANALYSIS_RATE_HZ));
  const x = decimate(samples, factor);
  const rate = sampleRate / factor;
  highPassInPlace(x, rate, HIGH_PASS_HZ);

  const L = Math.max(32, Math.round(rate * FRAME_SECONDS));
  const H = Math.max(16, Math.round(rate * HOP_SECONDS));
  const lo = Math.max(2, Math.floor(rate / PITCH_MAX_HZ));
  const hi = Math.min(L - 2, Math.ceil(rate / PITCH_MIN_HZ));
  const frame = new Float32Array(L);
  const corr = new Float64Array(L);

  let analysed = 0;
  let audible = 0;
  let voicedFrames = 0;
  let runs = 0;
  let run = 0;
  let maxEnergy = 0;
  let truncated = false;
  const closeRun = () => {
    if (run >= MIN_RUN_FRAMES) {
      runs++;
      voicedFrames += run;
    }
    run = 0;
  };

  for (let s = 0; s + L <= x.length; s += H) {
    if (analysed > 0 && analysed % CHECK_EVERY_FRAMES === 0) {
      if (runs >= EARLY_STOP_RUNS && runs / ((audible * H) / rate) >= MIN_ONSET_RATE) break;
      if (now() - started > budgetMs) {
        truncated = true;
        break;
      }
    }
    analysed++;
    let energy = 0;
    for (let i = 0; i < L; i++) energy += x[s + i]! * x[s + i]!;
    energy /= L;
    if (energy > maxEnergy) maxEnergy = energy;
    if (energy < AUDIBLE_ENERGY) {
      closeRun();
      continue;
    }
    audible++;
    frame[0] = 0;
    for (let i = 1; i < L; i++) frame[i] = x[s + i]! - PRE_EMPHASIS * x[s + i - 1]!;
    if (frameVoicing(frame, lo, hi, corr) >= VOICING_THRESHOLD) run++;
    else closeRun();
  }
  closeRun();

  const audibleSeconds = (audible * H) / rate;
  return {
    seconds: (analysed * H) / rate,
    audibleSeconds,
    voicedSeconds: (voicedFrames * H) / rate,
    voicedRuns: runs,
    onsetRate: audibleSeconds > 0 ? runs / audibleSeconds : 0,
    peakDbfs: maxEnergy <= SILENT_ENERGY ? -120 : 10 * Math.log10(maxEnergy),
    truncated,
  };
}

/**
 * Speech needs several voiced runs starting often enough; a steady periodic
 * sound (hum, whine, held tone) is voiced but forms one long run, so it is noise.
 */
export function verdictFor(f: SpeechFeatures): SampleVerdict {
  if (f.voicedRuns >= MIN_VOICED_RUNS && f.voicedSeconds >= MIN_VOICED_SECONDS && f.onsetRate >= MIN_ONSET_RATE) {
    return 'speech';
  }
  // What the budget left unread may hold the speech.
  if (f.truncated) return 'speech';
  if (f.audibleSeconds < 0.25) return 'silent';
  return 'noise';
}

export function detectSpeech(
  samples: ArrayLike<number>,
  sampleRate: number,
  options: DetectOptions = {},
): { verdict: SampleVerdict; features: SpeechFeatures } {
  const features = measureSpeech(samples, sampleRate, options);
  return { verdict: verdictFor(features), features };
}
