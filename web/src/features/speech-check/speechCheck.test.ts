// @vitest-environment node
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boundedPrefix, SPEECH_CHECK_MAX_SECONDS, SPEECH_CHECK_UNKNOWN_LENGTH_BYTES } from './decodeBounds';
import {
  checkForSpeech,
  heardNoSpeech,
  SPEECH_CHECK_MAX_BYTES,
  type DecodedAudio,
  type SpeechDecoder,
} from './speechCheck';
import { pcm16Wav, pinkNoise, readPcm16Wav, tone } from './signals';

const speechWav = new Uint8Array(readFileSync(new URL('./fixtures/speech-16k.wav', import.meta.url)));
const frozen = { now: () => 0 };

function channels(rate: number, ...data: Float32Array[]): DecodedAudio {
  return { numberOfChannels: data.length, sampleRate: rate, getChannelData: (i) => data[i] ?? new Float32Array(0) };
}

/** A decoder over 16-bit PCM WAV bytes, counting what it was given and whether it was closed. */
function wavDecoder() {
  const seen = { bytes: 0, closed: false, decodes: 0 };
  const decoder: SpeechDecoder = {
    decode: async (buffer) => {
      seen.decodes++;
      seen.bytes = buffer.byteLength;
      const { samples, rate } = readPcm16Wav(new Uint8Array(buffer));
      return channels(rate, samples);
    },
    close: () => {
      seen.closed = true;
    },
  };
  return { seen, createDecoder: () => decoder };
}

const blob = (bytes: Uint8Array) => new Blob([bytes as Uint8Array<ArrayBuffer>]);

describe('checkForSpeech', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['an empty file', new Blob([])],
    ['a file of 40 MiB + 1 byte', blob(new Uint8Array(SPEECH_CHECK_MAX_BYTES + 1))],
  ])('gives unknown for %s without decoding', async (_name, file) => {
    const { seen, createDecoder } = wavDecoder();
    expect(await checkForSpeech(file, { createDecoder })).toBe('unknown');
    expect(seen.decodes).toBe(0);
  });

  it('gives unknown when the page has no decoder, when making one fails, and when decoding is refused', async () => {
    const file = blob(speechWav);
    expect(await checkForSpeech(file, { createDecoder: () => null })).toBe('unknown');
    expect(
      await checkForSpeech(file, {
        createDecoder: () => {
          throw new Error('no audio');
        },
      }),
    ).toBe('unknown');
    let closed = false;
    const rejecting: SpeechDecoder = {
      decode: () => Promise.reject(new Error('EncodingError')),
      close: () => {
        closed = true;
        throw new Error('close failed too');
      },
    };
    expect(await checkForSpeech(file, { createDecoder: () => rejecting })).toBe('unknown');
    expect(closed).toBe(true);
  });

  it('gives unknown when the decode never settles within the time limit', async () => {
    vi.useFakeTimers();
    const never: SpeechDecoder = { decode: () => new Promise(() => {}) };
    const result = checkForSpeech(blob(speechWav), { createDecoder: () => never });
    await vi.advanceTimersByTimeAsync(15_000);
    expect(await result).toBe('unknown');
  });

  it('hears the speech fixture and closes the decoder', async () => {
    const { seen, createDecoder } = wavDecoder();
    expect(await checkForSpeech(blob(speechWav), { createDecoder, detect: frozen })).toBe('speech');
    expect(seen.closed).toBe(true);
  });

  it.each([
    ['speech in the second channel only', [tone(8000, 3, 50, 0), readPcm16Wav(speechWav).samples], 'speech'],
    ['noise in one channel, silence in the other', [new Float32Array(8000 * 3), pinkNoise(8000, 3, 0.5)], 'noise'],
    ['silence in both', [new Float32Array(8000 * 3), new Float32Array(8000 * 3)], 'silent'],
  ] as const)('combines the channels: %s → %s', async (_name, data, expected) => {
    const decoder: SpeechDecoder = { decode: async () => channels(8000, ...data) };
    expect(await checkForSpeech(blob(speechWav), { createDecoder: () => decoder, detect: frozen })).toBe(expected);
  });

  it('decodes only a bounded prefix of a long recording; no speech in it means unknown, not silent', async () => {
    const rate = 8000;
    const long = pcm16Wav(new Float32Array(rate * (SPEECH_CHECK_MAX_SECONDS + 60)), rate);
    const { seen, createDecoder } = wavDecoder();
    expect(await checkForSpeech(blob(long), { createDecoder, detect: frozen })).toBe('unknown');
    expect(seen.bytes).toBe(44 + rate * 2 * SPEECH_CHECK_MAX_SECONDS);
  });

  it('stops requests only for silent and noise', () => {
    expect(['speech', 'silent', 'noise', 'unknown'].filter((v) => heardNoSpeech(v as never))).toEqual([
      'silent',
      'noise',
    ]);
  });
});

describe('boundedPrefix', () => {
  it('cuts a PCM WAV exactly and rewrites its sizes so the prefix is a valid file', () => {
    const wav = pcm16Wav(new Float32Array(8000 * 20), 8000);
    const { bytes, cut } = boundedPrefix(wav, null, 10);
    expect(cut).toBe(true);
    expect(readPcm16Wav(bytes).samples.length).toBe(8000 * 10);
    expect(new DataView(bytes.buffer).getUint32(4, true)).toBe(bytes.length - 8);
  });

  it('keeps a file within the bound whole', () => {
    expect(boundedPrefix(speechWav, 5.3).cut).toBe(false);
    expect(boundedPrefix(new Uint8Array(1000), 60).cut).toBe(false);
  });

  it.each([
    ['a compressed file of known length, by its byte rate', 6_000_000, 1200, 3_000_000],
    ['a compressed file of unknown length, to a fixed size', 6_000_000, null, SPEECH_CHECK_UNKNOWN_LENGTH_BYTES],
  ])('cuts %s', (_name, size, duration, expected) => {
    const { bytes, cut } = boundedPrefix(new Uint8Array(size), duration, 600);
    expect(cut).toBe(true);
    expect(bytes.length).toBe(expected);
  });
});
