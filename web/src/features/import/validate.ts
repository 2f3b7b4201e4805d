// The checks of one chosen file, in order, stopping at the first failure:
// empty, too large, not audio by its first bytes, the resolved type, its
// length, and the free storage. The length probe and the storage estimate
// are passed in, so a probe that never answers only skips its check.
import {
  formatEntry,
  formatLabelFor,
  IMPORT_ERROR_MESSAGES,
  KNOWN_UNSUPPORTED_FORMATS,
  MAGIC_READ_BYTES,
  matchMagic,
  resolveLimits,
  resolveMimeType,
  SUPPORTED_MIME_TYPES,
  type ImportLimits,
  type ImportValidationResult,
} from './model';
import { probeAudioDuration } from './probe';

export interface StorageEstimate {
  quota?: number;
  usage?: number;
}

export interface ValidationServices {
  probeDuration: (file: File) => Promise<number | null>;
  estimateStorage: (() => Promise<StorageEstimate>) | null;
}

const browserServices = (): ValidationServices => ({
  probeDuration: probeAudioDuration,
  estimateStorage:
    typeof navigator !== 'undefined' && navigator.storage && typeof navigator.storage.estimate === 'function'
      ? () => navigator.storage.estimate()
      : null,
});

async function readHead(file: Blob): Promise<Uint8Array | null> {
  try {
    return new Uint8Array(await file.slice(0, MAGIC_READ_BYTES).arrayBuffer());
  } catch {
    return null;
  }
}

async function hasRoomFor(sizeBytes: number, estimate: ValidationServices['estimateStorage']): Promise<boolean> {
  if (!estimate) return true;
  try {
    const { quota, usage } = await estimate();
    if (typeof quota !== 'number' || typeof usage !== 'number') return true;
    return quota - usage > sizeBytes * 1.5;
  } catch {
    return true;
  }
}

export async function validateImportFile(
  file: File,
  limits: ImportLimits = {},
  services: ValidationServices = browserServices(),
): Promise<ImportValidationResult> {
  const { maxBytes, maxMb, maxSeconds } = resolveLimits(limits);
  const fail = (error: ReturnType<(typeof IMPORT_ERROR_MESSAGES)[keyof typeof IMPORT_ERROR_MESSAGES]>) =>
    ({ valid: false, error }) as const;

  if (file.size === 0) return fail(IMPORT_ERROR_MESSAGES.FILE_EMPTY());
  if (file.size > maxBytes) return fail(IMPORT_ERROR_MESSAGES.FILE_TOO_LARGE(file.size, maxMb));

  const head = await readHead(file);
  const magic = head ? matchMagic(head) : null;
  // Without a signature only a file that does not even claim to be audio is refused here.
  if (magic === null && head !== null && !file.type.toLowerCase().startsWith('audio/')) {
    return fail(IMPORT_ERROR_MESSAGES.NOT_AUDIO_FILE());
  }

  const mimeType = resolveMimeType(file, magic);
  const refusal = KNOWN_UNSUPPORTED_FORMATS[mimeType];
  if (refusal !== undefined) return fail(IMPORT_ERROR_MESSAGES.FORMAT_UNSUPPORTED(refusal));
  if (!SUPPORTED_MIME_TYPES.includes(mimeType)) {
    return fail(
      mimeType.startsWith('audio/')
        ? IMPORT_ERROR_MESSAGES.FORMAT_UNRECOGNIZED(mimeType, file.name)
        : IMPORT_ERROR_MESSAGES.NOT_AUDIO_FILE(),
    );
  }

  const durationSeconds = await services.probeDuration(file).catch(() => null);
  if (durationSeconds !== null && durationSeconds > maxSeconds) {
    return fail(IMPORT_ERROR_MESSAGES.DURATION_TOO_LONG(durationSeconds, maxSeconds));
  }

  if (!(await hasRoomFor(file.size, services.estimateStorage))) {
    return fail(IMPORT_ERROR_MESSAGES.STORAGE_INSUFFICIENT(file.size));
  }

  return {
    valid: true,
    metadata: {
      fileName: file.name,
      mimeType,
      sizeBytes: file.size,
      durationSeconds,
      needsConversion: formatEntry(mimeType)?.needsConversion ?? false,
      sourceFormat: mimeType,
      formatLabel: formatLabelFor(mimeType, file.name),
    },
  };
}
