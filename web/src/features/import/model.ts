// What an imported audio file may be: the format tables, the magic-byte
// signatures, the accept list of the file chooser, the MIME resolution, the
// user-facing error texts and the meeting title made from a file name. Pure
// functions; the checks that read the file are in validate.ts.
import { formatDuration } from '../../lib/format';

export type ImportStatus = 'idle' | 'validating' | 'ready' | 'error' | 'importing';

export interface ImportFileMetadata {
  fileName: string;
  mimeType: string;
  sizeBytes: number;
  durationSeconds: number | null;
  needsConversion: boolean;
  sourceFormat: string;
  formatLabel: string;
}

export type ImportErrorCode =
  | 'FILE_EMPTY'
  | 'FILE_TOO_LARGE'
  | 'FORMAT_UNSUPPORTED'
  | 'FORMAT_UNRECOGNIZED'
  | 'NOT_AUDIO_FILE'
  | 'DURATION_TOO_LONG'
  | 'FILE_CORRUPTED'
  | 'STORAGE_INSUFFICIENT';

export interface ImportValidationError {
  code: ImportErrorCode;
  title: string;
  description: string;
  suggestion: string;
}

export type ImportValidationResult =
  { valid: true; metadata: ImportFileMetadata } | { valid: false; error: ImportValidationError };

export interface ImportLimits {
  maxDurationSeconds?: number;
  maxFileSizeMb?: number;
}

export const MAX_IMPORT_FILE_SIZE_MB = 500;
export const MAX_IMPORT_DURATION_SECONDS = 7200;
export const DURATION_PROBE_TIMEOUT_MS = 10_000;
export const WAVEFORM_BAR_COUNT = 64;
export const MAX_VIDEO_INPUT_BYTES = 2_147_483_648;
const MB = 1024 * 1024;

const positive = (value: number | undefined, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;

export function resolveLimits(limits: ImportLimits = {}): { maxBytes: number; maxMb: number; maxSeconds: number } {
  const maxMb = positive(limits.maxFileSizeMb, MAX_IMPORT_FILE_SIZE_MB);
  return { maxMb, maxBytes: maxMb * MB, maxSeconds: positive(limits.maxDurationSeconds, MAX_IMPORT_DURATION_SECONDS) };
}

interface FormatEntry {
  mimeType: string;
  extensions: readonly string[];
  label: string;
  needsConversion: boolean;
}

export const AUDIO_FORMATS: readonly FormatEntry[] = [
  { mimeType: 'audio/wav', extensions: ['.wav'], label: 'WAV', needsConversion: false },
  { mimeType: 'audio/mpeg', extensions: ['.mp3'], label: 'MP3', needsConversion: false },
  { mimeType: 'audio/mp4', extensions: ['.mp4', '.m4a'], label: 'M4A', needsConversion: false },
  { mimeType: 'audio/x-m4a', extensions: ['.m4a'], label: 'M4A', needsConversion: false },
  { mimeType: 'audio/aac', extensions: ['.aac'], label: 'AAC', needsConversion: false },
  { mimeType: 'audio/webm', extensions: ['.webm'], label: 'WebM', needsConversion: false },
  { mimeType: 'audio/ogg', extensions: ['.ogg', '.opus'], label: 'OGG', needsConversion: true },
  { mimeType: 'audio/ogg;codecs=opus', extensions: ['.opus'], label: 'Opus', needsConversion: true },
  { mimeType: 'audio/x-caf', extensions: ['.caf'], label: 'CAF', needsConversion: true },
];

export const SUPPORTED_MIME_TYPES: readonly string[] = AUDIO_FORMATS.map((f) => f.mimeType);

const VIDEO_REFUSAL = 'Video files are not supported. Please extract the audio track.';
export const KNOWN_UNSUPPORTED_FORMATS: Readonly<Record<string, string>> = {
  'audio/flac': 'FLAC files are not supported. Please convert to MP3 or M4A.',
  'audio/x-aiff': 'AIFF files are not supported. Please convert to WAV or M4A.',
  'video/mp4': VIDEO_REFUSAL,
  'video/webm': VIDEO_REFUSAL,
  'video/quicktime': VIDEO_REFUSAL,
  'video/x-matroska': VIDEO_REFUSAL,
};

interface MagicSignature {
  name: string;
  bytes: readonly number[];
  offset: number;
  mimeType: string;
}

export const AUDIO_MAGIC_SIGNATURES: readonly MagicSignature[] = [
  { name: 'RIFF/WAV', bytes: [0x52, 0x49, 0x46, 0x46], offset: 0, mimeType: 'audio/wav' },
  { name: 'ID3/MP3', bytes: [0x49, 0x44, 0x33], offset: 0, mimeType: 'audio/mpeg' },
  { name: 'MP3 sync', bytes: [0xff, 0xfb], offset: 0, mimeType: 'audio/mpeg' },
  { name: 'MP3 sync v2', bytes: [0xff, 0xf3], offset: 0, mimeType: 'audio/mpeg' },
  { name: 'MP3 sync v2.5', bytes: [0xff, 0xe3], offset: 0, mimeType: 'audio/mpeg' },
  { name: 'OGG', bytes: [0x4f, 0x67, 0x67, 0x53], offset: 0, mimeType: 'audio/ogg' },
  { name: 'WebM/Matroska', bytes: [0x1a, 0x45, 0xdf, 0xa3], offset: 0, mimeType: 'audio/webm' },
  { name: 'CAF', bytes: [0x63, 0x61, 0x66, 0x66], offset: 0, mimeType: 'audio/x-caf' },
  { name: 'FLAC', bytes: [0x66, 0x4c, 0x61, 0x43], offset: 0, mimeType: 'audio/flac' },
  { name: 'MP4/M4A', bytes: [0x66, 0x74, 0x79, 0x70], offset: 4, mimeType: 'audio/mp4' },
];

export const MAGIC_READ_BYTES = 16;

const MIME_ALIASES: Readonly<Record<string, string>> = {
  'audio/x-m4a': 'audio/mp4',
  'audio/m4a': 'audio/mp4',
  'audio/mp3': 'audio/mpeg',
  'audio/x-wav': 'audio/wav',
  'audio/wave': 'audio/wav',
  'audio/x-flac': 'audio/flac',
};

export const VIDEO_ACCEPT_ENTRIES = ['video/mp4', 'video/quicktime', 'video/webm', '.mov', '.m4v'] as const;

/** The file chooser's accept list: the supported types, their extensions in table order, the video entries. */
export const IMPORT_ACCEPT_STRING = [
  ...SUPPORTED_MIME_TYPES,
  ...AUDIO_FORMATS.flatMap((f) => f.extensions),
  ...VIDEO_ACCEPT_ENTRIES,
].join(',');

/** The signature that the first bytes match, in table order; a signature past the bytes read is skipped. */
export function matchMagic(head: Uint8Array): string | null {
  for (const sig of AUDIO_MAGIC_SIGNATURES) {
    if (sig.offset + sig.bytes.length > head.length) continue;
    if (sig.bytes.every((b, i) => head[sig.offset + i] === b)) return sig.mimeType;
  }
  return null;
}

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? name.slice(dot).toLowerCase() : '';
};

const VIDEO_EXTENSIONS = ['.mov', '.mkv', '.m4v', '.qt'];

/** A video: declared "video/…", or named .mov/.mkv/.m4v/.qt (audio-only MP4 files exist, so .mp4 is not). */
export function isVideoFile(file: { name: string; type: string }): boolean {
  return file.type.toLowerCase().startsWith('video/') || VIDEO_EXTENSIONS.includes(extensionOf(file.name));
}

const EXTENSION_TYPES: Readonly<Record<string, string>> = {
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
  '.m4a': 'audio/mp4',
  '.mp4': 'audio/mp4',
  '.aac': 'audio/aac',
  '.webm': 'audio/webm',
  '.ogg': 'audio/ogg',
  '.opus': 'audio/ogg',
  '.caf': 'audio/x-caf',
  '.flac': 'audio/flac',
  '.aiff': 'audio/x-aiff',
  '.aif': 'audio/x-aiff',
};

const VIDEO_EXTENSION_TYPES: Readonly<Record<string, string>> = {
  '.mkv': 'video/x-matroska',
  '.webm': 'video/webm',
  '.mp4': 'video/mp4',
  '.m4v': 'video/mp4',
};

function container(mime: string): string {
  const bare = mime.toLowerCase().split(';')[0]!.trim();
  return MIME_ALIASES[bare] ?? bare;
}

/** The type a file is taken as: its video type, its declared type unless the bytes name another container, the bytes' type, its extension, its declared type. */
export function resolveMimeType(file: { name: string; type: string }, magic: string | null): string {
  const ext = extensionOf(file.name);
  if (isVideoFile(file)) {
    if (file.type.toLowerCase().startsWith('video/')) return file.type;
    return VIDEO_EXTENSION_TYPES[ext] ?? 'video/quicktime';
  }
  if (SUPPORTED_MIME_TYPES.includes(file.type)) {
    return magic !== null && container(file.type) !== container(magic) ? magic : file.type;
  }
  if (magic !== null) return magic;
  return EXTENSION_TYPES[ext] ?? (file.type || 'application/octet-stream');
}

export function formatEntry(mimeType: string): FormatEntry | undefined {
  return AUDIO_FORMATS.find((f) => f.mimeType === mimeType);
}

export function formatLabelFor(mimeType: string, fileName: string): string {
  const entry = formatEntry(mimeType);
  if (entry) return entry.label;
  const ext = extensionOf(fileName);
  return ext.length > 1 ? ext.slice(1).toUpperCase() : 'Unknown';
}

const mb1 = (bytes: number) => (bytes / MB).toFixed(1);

export const IMPORT_ERROR_MESSAGES = {
  FILE_EMPTY: (): ImportValidationError => ({
    code: 'FILE_EMPTY',
    title: 'Empty File',
    description: 'This file appears to be empty and contains no audio data.',
    suggestion: 'Try sharing the file again, or check that the original recording completed successfully.',
  }),
  FILE_TOO_LARGE: (sizeBytes: number, maxMb: number): ImportValidationError => ({
    code: 'FILE_TOO_LARGE',
    title: 'File Too Large',
    description: `This file is ${mb1(sizeBytes)} MB. The maximum size is ${maxMb} MB.`,
    suggestion: 'Try trimming the audio or splitting it into shorter segments.',
  }),
  FORMAT_UNSUPPORTED: (description = 'This audio format is not supported.'): ImportValidationError => ({
    code: 'FORMAT_UNSUPPORTED',
    title: 'Unsupported Format',
    description,
    suggestion: 'Supported formats: MP3, WAV, M4A, MP4, WebM, OGG, and Opus.',
  }),
  FORMAT_UNRECOGNIZED: (mimeType: string, fileName: string): ImportValidationError => ({
    code: 'FORMAT_UNRECOGNIZED',
    title: 'Unrecognized Format',
    description: `The format "${mimeType}" (${fileName}) is not recognized.`,
    suggestion: 'Try converting to MP3 or M4A using a free audio converter.',
  }),
  NOT_AUDIO_FILE: (): ImportValidationError => ({
    code: 'NOT_AUDIO_FILE',
    title: 'Not an Audio File',
    description: 'This file does not appear to contain audio data.',
    suggestion: 'Make sure you are sharing an audio file, not an image or document.',
  }),
  DURATION_TOO_LONG: (seconds: number, maxSeconds: number): ImportValidationError => ({
    code: 'DURATION_TOO_LONG',
    title: 'Audio Too Long',
    description: `This audio is ${formatDuration(Math.floor(seconds))} long. The maximum length is ${formatDuration(maxSeconds)}.`,
    suggestion: 'Try splitting the audio into shorter segments.',
  }),
  FILE_CORRUPTED: (): ImportValidationError => ({
    code: 'FILE_CORRUPTED',
    title: 'File May Be Corrupted',
    description: 'This audio file could not be read. It may be damaged or incomplete.',
    suggestion: 'Try sharing the file again from the original app.',
  }),
  STORAGE_INSUFFICIENT: (sizeBytes: number): ImportValidationError => ({
    code: 'STORAGE_INSUFFICIENT',
    title: 'Not Enough Storage',
    description: 'Your device does not have enough free storage to import this file.',
    suggestion: `Free up at least ${Math.ceil(sizeBytes / MB)} MB of space and try again.`,
  }),
} as const;

/** The error shown when a video's sound cannot be used. */
export function videoImportError(description: string): ImportValidationError {
  return {
    code: 'FORMAT_UNSUPPORTED',
    title: "Couldn't Use This Video",
    description,
    suggestion: 'Export the audio as MP3 or M4A from your video app, then import that file.',
  };
}

/** A meeting title from a file name: the stem (unless the only dot leads), "-" and "_" as blanks, blanks collapsed. */
export function titleFromFileName(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  return stem.replace(/[-_]/g, ' ').replace(/\s+/g, ' ').trim();
}
