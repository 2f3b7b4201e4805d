// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { IMPORT_ACCEPT_STRING, isVideoFile, titleFromFileName } from './model';
import { validateImportFile, type ValidationServices } from './validate';

const MB = 1024 * 1024;
const WAV = [0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x41, 0x56, 0x45];
const MP3 = [0x49, 0x44, 0x33, 3, 0];
const M4A = [0, 0, 0, 0x20, 0x66, 0x74, 0x79, 0x70, 0x4d, 0x34, 0x41, 0x20];
const OGG = [0x4f, 0x67, 0x67, 0x53, 0, 2];
const FLAC = [0x66, 0x4c, 0x61, 0x43, 0, 0, 0, 0x22];
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** A file whose first bytes are `head`, padded with zeros to `size`, without holding `size` bytes twice. */
function file(name: string, type: string, head: number[], size = 64): File {
  const parts: BlobPart[] = [new Uint8Array(head.slice(0, size))];
  if (size > head.length) parts.push(new Blob([new Uint8Array(size - head.length)]));
  return new File(parts, name, { type });
}

const services = (over: Partial<ValidationServices> = {}): ValidationServices => ({
  probeDuration: async () => 60,
  estimateStorage: null,
  ...over,
});

describe('validateImportFile', () => {
  it.each([
    ['an empty file', file('a.wav', 'audio/wav', [], 0), 'FILE_EMPTY', 'Empty File'],
    ['one byte over the limit', file('a.wav', 'audio/wav', WAV, MB + 1), 'FILE_TOO_LARGE', 'File Too Large'],
    ['no signature and not claiming audio', file('a.png', 'image/png', PNG), 'NOT_AUDIO_FILE', 'Not an Audio File'],
    ['a FLAC file', file('song.flac', 'audio/flac', FLAC), 'FORMAT_UNSUPPORTED', 'Unsupported Format'],
    ['an unknown audio type', file('x.au', 'audio/basic', [1, 2, 3, 4]), 'FORMAT_UNRECOGNIZED', 'Unrecognized Format'],
    ['an AIFF file by name', file('x.aiff', '', [1, 2, 3]), 'NOT_AUDIO_FILE', 'Not an Audio File'],
    [
      'an AIFF file declared as audio',
      file('x.aiff', 'audio/x-aiff', [1, 2, 3]),
      'FORMAT_UNSUPPORTED',
      'Unsupported Format',
    ],
  ])('refuses %s', async (_name, f, code, title) => {
    const result = await validateImportFile(f, { maxFileSizeMb: 1 }, services());
    expect(result).toMatchObject({ valid: false, error: { code, title } });
  });

  it.each([
    ['a FLAC', file('song.flac', 'audio/flac', FLAC), 'FLAC files are not supported. Please convert to MP3 or M4A.'],
    ['an AIFF', file('s.aif', 'audio/x-aiff', [0]), 'AIFF files are not supported. Please convert to WAV or M4A.'],
    ['an unknown audio type', file('x.au', 'audio/basic', [1]), 'The format "audio/basic" (x.au) is not recognized.'],
    ['a long file', file('a.wav', 'audio/wav', WAV), 'This audio is 2:00:01 long. The maximum length is 2:00:00.'],
    [
      'one byte over',
      file('a.wav', 'audio/wav', WAV, 500 * MB + 1),
      'This file is 500.0 MB. The maximum size is 500 MB.',
    ],
  ])('describes %s', async (_name, f, description) => {
    const result = await validateImportFile(f, {}, services({ probeDuration: async () => 7201.6 }));
    expect(result).toMatchObject({ valid: false, error: { description } });
  });

  it.each([
    ['exactly at the size limit', file('a.wav', 'audio/wav', WAV, MB), 'audio/wav', 'WAV', false],
    ['an M4A declared as MP3: the bytes win', file('a.mp3', 'audio/mpeg', M4A), 'audio/mp4', 'M4A', false],
    ['an MP3 declared as MP3', file('a.mp3', 'audio/mpeg', MP3), 'audio/mpeg', 'MP3', false],
    ['an alias of the same container stays', file('a.m4a', 'audio/x-m4a', M4A), 'audio/x-m4a', 'M4A', false],
    ['meeting.opus with Ogg bytes', file('meeting.opus', '', OGG), 'audio/ogg', 'OGG', true],
    ['no signature but declared audio, by its type', file('a.aac', 'audio/aac', [1, 2]), 'audio/aac', 'AAC', false],
    ['no type, no signature, by extension', file('a.caf', 'audio/', [1, 2]), 'audio/x-caf', 'CAF', true],
  ])('accepts %s', async (_name, f, mimeType, formatLabel, needsConversion) => {
    const result = await validateImportFile(f, { maxFileSizeMb: 1 }, services());
    expect(result).toEqual({
      valid: true,
      metadata: {
        fileName: f.name,
        mimeType,
        sizeBytes: f.size,
        durationSeconds: 60,
        needsConversion,
        sourceFormat: mimeType,
        formatLabel,
      },
    });
  });

  it('accepts a file whose length cannot be measured, without a length', async () => {
    const neverAnswers: ValidationServices['probeDuration'] = async () => null;
    const result = await validateImportFile(
      file('a.wav', 'audio/wav', WAV),
      {},
      services({ probeDuration: neverAnswers }),
    );
    expect(result).toMatchObject({ valid: true, metadata: { durationSeconds: null } });
  });

  it('falls back to the default limits for values that are not positive numbers', async () => {
    const f = file('a.wav', 'audio/wav', WAV, 2 * MB);
    const long = services({ probeDuration: async () => 7300 });
    expect(await validateImportFile(f, { maxFileSizeMb: NaN, maxDurationSeconds: -1 }, long)).toMatchObject({
      error: { code: 'DURATION_TOO_LONG' },
    });
  });

  it.each([
    ['too little room', { quota: 1000, usage: 0 }, false],
    ['room for 1.5 times the file', { quota: 1000 * MB, usage: 0 }, true],
    ['an estimate without numbers', {}, true],
  ])('checks the storage estimate: %s', async (_name, estimate, valid) => {
    const f = file('a.wav', 'audio/wav', WAV, 1000);
    const result = await validateImportFile(f, {}, services({ estimateStorage: async () => estimate }));
    expect(result.valid).toBe(valid);
    if (!result.valid) expect(result.error.suggestion).toBe('Free up at least 1 MB of space and try again.');
  });

  it('passes when the storage estimate fails', async () => {
    const failing = async () => Promise.reject(new Error('no'));
    const result = await validateImportFile(
      file('a.wav', 'audio/wav', WAV),
      {},
      services({ estimateStorage: failing }),
    );
    expect(result.valid).toBe(true);
  });
});

describe('import helpers', () => {
  it('offers exactly the accept list of the file chooser', () => {
    expect(IMPORT_ACCEPT_STRING).toBe(
      'audio/wav,audio/mpeg,audio/mp4,audio/x-m4a,audio/aac,audio/webm,audio/ogg,audio/ogg;codecs=opus,audio/x-caf,' +
        '.wav,.mp3,.mp4,.m4a,.m4a,.aac,.webm,.ogg,.opus,.opus,.caf,video/mp4,video/quicktime,video/webm,.mov,.m4v',
    );
  });

  it.each([
    ['team_sync-2024.final.mp3', 'team sync 2024.final'],
    ['.hidden', '.hidden'],
    ['  weekly   call  .wav', 'weekly call'],
    ['no-extension', 'no extension'],
  ])('makes the title of %j', (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });

  it.each([
    [{ name: 'clip.MOV', type: '' }, true],
    [{ name: 'clip.mp4', type: 'video/mp4' }, true],
    [{ name: 'clip.mp4', type: 'audio/mp4' }, false],
    [{ name: 'clip.mkv', type: '' }, true],
  ])('tells videos apart: %j', (f, video) => {
    expect(isVideoFile(f)).toBe(video);
  });
});
