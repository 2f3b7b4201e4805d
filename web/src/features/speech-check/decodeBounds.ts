// How much of a file the speech check decodes: a long recording is cut to a
// prefix so decoding never holds more than a bounded amount of PCM. A PCM WAV
// is cut exactly (its header rewritten); other containers are cut by their
// byte rate, which their decoders read as a shorter stream.

/** Rate the decoder resamples to; voicing needs nothing above 4 kHz. */
export const SPEECH_CHECK_DECODE_RATE = 8000;
/** Longest stretch decoded; speech shows within the first seconds. */
export const SPEECH_CHECK_MAX_SECONDS = 600;
/** Compressed prefix taken when the length of the file is not known. */
export const SPEECH_CHECK_UNKNOWN_LENGTH_BYTES = 4 * 1024 * 1024;

export interface Prefix {
  bytes: Uint8Array;
  /** True when the file was longer than what is decoded. */
  cut: boolean;
}

const ascii = (b: Uint8Array, at: number, n: number) => String.fromCharCode(...b.subarray(at, at + n));

/** A PCM WAV limited to `maxSeconds`, or null when `bytes` is not a WAV with a data chunk. */
function wavPrefix(bytes: Uint8Array, maxSeconds: number): Prefix | null {
  if (bytes.length < 12 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WAVE') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let byteRate = 0;
  let blockAlign = 1;
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = ascii(bytes, at, 4);
    const size = view.getUint32(at + 4, true);
    if (id === 'fmt ' && at + 22 <= bytes.length) {
      byteRate = view.getUint32(at + 16, true);
      blockAlign = Math.max(1, view.getUint16(at + 20, true));
    }
    if (id === 'data') {
      if (byteRate <= 0) return null;
      const available = Math.min(size, bytes.length - at - 8);
      const keep = Math.min(available, Math.floor((maxSeconds * byteRate) / blockAlign) * blockAlign);
      if (keep >= available) return { bytes, cut: false };
      const out = bytes.slice(0, at + 8 + keep);
      const outView = new DataView(out.buffer);
      outView.setUint32(4, out.length - 8, true);
      outView.setUint32(at + 4, keep, true);
      return { bytes: out, cut: true };
    }
    at += 8 + size + (size % 2);
  }
  return null;
}

/** The part of the file to decode: at most `maxSeconds` of it, as far as can be told. */
export function boundedPrefix(
  bytes: Uint8Array,
  durationSeconds: number | null,
  maxSeconds: number = SPEECH_CHECK_MAX_SECONDS,
): Prefix {
  const wav = wavPrefix(bytes, maxSeconds);
  if (wav) return wav;
  const limit =
    durationSeconds !== null && Number.isFinite(durationSeconds) && durationSeconds > 0
      ? Math.ceil((bytes.length * maxSeconds) / durationSeconds)
      : SPEECH_CHECK_UNKNOWN_LENGTH_BYTES;
  return limit >= bytes.length ? { bytes, cut: false } : { bytes: bytes.subarray(0, limit), cut: true };
}
