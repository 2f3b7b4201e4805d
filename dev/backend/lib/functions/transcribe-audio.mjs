// @ts-check
// "transcribe-audio": a multipart form (audio file, duration, projectId) →
// {transcript, wordCount}. The transcript is canned but follows its input:
// one segment per started 32 KiB of audio. A PCM WAV that holds only silence
// is refused before any model would run (422, code NO_SPEECH).
import { parseMultipart } from '../multipart.mjs';
import { answer, failure, ownProject, wordsOf } from './support.mjs';

export const BYTES_PER_SEGMENT = 32 * 1024;

/** True for a 16-bit or float PCM WAV whose first channel never leaves silence. @param {Buffer} b */
export function isSilentWav(b) {
  if (b.length < 44 || b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE') return false;
  let at = 12;
  let format = 0;
  let channels = 1;
  let bits = 16;
  while (at + 8 <= b.length) {
    const id = b.toString('ascii', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      format = b.readUInt16LE(at + 8);
      channels = b.readUInt16LE(at + 10);
      bits = b.readUInt16LE(at + 22);
    } else if (id === 'data') {
      const end = Math.min(b.length, at + 8 + size);
      const step = (bits / 8) * channels;
      for (let i = at + 8; i + bits / 8 <= end; i += step) {
        const v = format === 3 && bits === 32 ? b.readFloatLE(i) : format === 1 && bits === 16 ? b.readInt16LE(i) / 32768 : null;
        if (v === null) return false;
        if (Math.abs(v) > 0.01) return false;
      }
      return true;
    }
    at += 8 + size + (size % 2);
  }
  return false;
}

/** @param {number} audioBytes @param {string} label */
export function cannedTranscript(audioBytes, label) {
  const n = Math.max(1, Math.ceil(audioBytes / BYTES_PER_SEGMENT));
  const lines = [];
  for (let i = 1; i <= n; i += 1) lines.push(`Speaker ${((i - 1) % 2) + 1}: Part ${i} of ${label}. We agreed to review item ${i}.`);
  return lines.join('\n');
}

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function transcribeAudio(ctx) {
  const parts = parseMultipart(/** @type {string | undefined} */ (ctx.headers['content-type']), ctx.body);
  if (!parts) return failure(400, 'Expected a multipart form with an audio file');
  const audio = parts.find((p) => p.name === 'audio');
  const projectId = parts.find((p) => p.name === 'projectId')?.data.toString('utf8');
  if (!audio || !audio.data.length) return failure(400, 'No audio file provided');
  if (projectId && !(await ownProject(ctx, projectId))) return failure(403, 'Project not found or access denied');
  if (isSilentWav(audio.data)) return failure(422, 'No speech detected in the recording', 'NO_SPEECH');
  const transcript = cannedTranscript(audio.data.length, audio.filename ?? 'the recording');
  return answer(200, { transcript, wordCount: wordsOf(transcript).length });
}
