// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { decimate, detectSpeech, measureSpeech, verdictFor, type SpeechFeatures } from './detector';
import { dbfsToAmplitude, hum, mix, pinkNoise, readPcm16Wav, scaled, tone, whiteNoise } from './signals';

const fixture = readPcm16Wav(new Uint8Array(readFileSync(new URL('./fixtures/speech-16k.wav', import.meta.url))));
const frozenClock = { now: () => 0 };
const peak = (s: Float32Array) => s.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
/** The fixture with its overall RMS level set to `db` dBFS. */
function speechAt(db: number): Float32Array {
  const rms = Math.sqrt(fixture.samples.reduce((a, v) => a + v * v, 0) / fixture.samples.length);
  return scaled(fixture.samples, dbfsToAmplitude(db) / rms);
}
/** The fixture resampled to `rate` by linear interpolation. */
function speechResampled(rate: number): Float32Array {
  const out = new Float32Array(Math.floor((fixture.samples.length * rate) / fixture.rate));
  for (let i = 0; i < out.length; i++) {
    const x = (i * fixture.rate) / rate;
    const j = Math.floor(x);
    const a = fixture.samples[j] ?? 0;
    out[i] = a + (x - j) * ((fixture.samples[j + 1] ?? a) - a);
  }
  return out;
}

describe('detectSpeech verdicts on generated signals', () => {
  const R = 48_000;
  it.each([
    ['the speech fixture', 'speech', () => ({ samples: fixture.samples, rate: fixture.rate })],
    ['the speech fixture at 48 kHz', 'speech', () => ({ samples: speechResampled(R), rate: R })],
    ['the speech fixture at 8 kHz', 'speech', () => ({ samples: speechResampled(8000), rate: 8000 })],
    ['speech at -40 dBFS overall', 'speech', () => ({ samples: speechAt(-40), rate: fixture.rate })],
    [
      'speech over white noise',
      'speech',
      () => ({ samples: mix(speechAt(-20), whiteNoise(fixture.rate, 5, dbfsToAmplitude(-40))), rate: fixture.rate }),
    ],
    ['white noise', 'noise', () => ({ samples: whiteNoise(R, 5, 0.3), rate: R })],
    ['pink noise', 'noise', () => ({ samples: pinkNoise(R, 5, 0.5), rate: R })],
    ['mains hum', 'noise', () => ({ samples: hum(R, 5, 0.3), rate: R })],
    ['a steady 200 Hz tone of 5 s', 'noise', () => ({ samples: tone(R, 5, 200, 0.5), rate: R })],
    ['a steady 200 Hz tone of 20 s', 'noise', () => ({ samples: tone(R, 20, 200, 0.5), rate: R })],
    ['digital silence', 'silent', () => ({ samples: new Float32Array(R * 5), rate: R })],
    ['white noise below -55 dBFS', 'silent', () => ({ samples: whiteNoise(R, 5, dbfsToAmplitude(-62)), rate: R })],
    ['a tone below the voice band only', 'silent', () => ({ samples: tone(R, 5, 40, dbfsToAmplitude(-40)), rate: R })],
  ] as const)('%s → %s', (_name, expected, make) => {
    const { samples, rate } = make();
    const { verdict, features } = detectSpeech(samples, rate, frozenClock);
    expect(verdict, JSON.stringify(features)).toBe(expected);
  });

  it('reports what it measured on a steady tone: one long run, no onsets', () => {
    const f = measureSpeech(tone(8000, 5, 200, 0.5), 8000, frozenClock);
    expect(f.voicedRuns).toBe(1);
    expect(f.voicedSeconds).toBeGreaterThan(4.5);
    // 0.5 peak is -9 dBFS; the high-pass takes about 1.2 dB off 200 Hz
    expect(f.peakDbfs).toBeCloseTo(-10.2, 0);
    expect(f.truncated).toBe(false);
  });

  it('gives -120 dBFS for digital silence and reads it to the end', () => {
    const f = measureSpeech(new Float32Array(8000 * 2), 8000, frozenClock);
    expect(f.peakDbfs).toBe(-120);
    expect(f.seconds).toBeGreaterThan(1.9);
  });

  it('stops early once the speech is plain, before reading a long file to its end', () => {
    const speech = speechResampled(8000);
    const long = new Float32Array(speech.length * 8);
    for (let i = 0; i < 8; i++) long.set(speech, i * speech.length);
    const f = measureSpeech(long, 8000, frozenClock);
    expect(f.voicedRuns).toBeGreaterThanOrEqual(20);
    expect(f.seconds).toBeLessThan(long.length / 8000 / 2);
  });

  it('a cut by the time budget counts as speech, since the unread part may hold it', () => {
    let t = 0;
    const clock = { now: () => (t += 100), budgetMs: 4000 };
    const f = measureSpeech(whiteNoise(8000, 60, 0.3), 8000, clock);
    expect(f.truncated).toBe(true);
    expect(f.seconds).toBeLessThan(60);
    expect(verdictFor(f)).toBe('speech');
  });
});

describe('verdictFor thresholds', () => {
  const base: SpeechFeatures = {
    seconds: 10,
    audibleSeconds: 10,
    voicedSeconds: 1,
    voicedRuns: 5,
    onsetRate: 0.5,
    peakDbfs: -20,
    truncated: false,
  };
  it.each([
    ['all three measures met', {}, 'speech'],
    ['two runs only', { voicedRuns: 2 }, 'noise'],
    ['voiced for under 0.25 s', { voicedSeconds: 0.2 }, 'noise'],
    ['too few onsets per audible second', { onsetRate: 0.1 }, 'noise'],
    ['too few onsets but truncated', { onsetRate: 0.1, truncated: true }, 'speech'],
    ['hardly anything audible', { voicedRuns: 0, voicedSeconds: 0, onsetRate: 0, audibleSeconds: 0.2 }, 'silent'],
  ] as const)('%s → %s', (_name, change, expected) => {
    expect(verdictFor({ ...base, ...change })).toBe(expected);
  });
});

describe('decimate', () => {
  it('averages each group and never changes its input', () => {
    const input = new Float32Array([1, 3, 5, 7, 9]);
    expect([...decimate(input, 2)]).toEqual([2, 6]);
    const copy = decimate(input, 1);
    copy[0] = 42;
    expect(input[0]).toBe(1);
    expect(peak(input)).toBe(9);
  });
});
