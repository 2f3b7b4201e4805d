// Turns the core's recording error texts into the page's error codes. The
// core rejects a command with its display text; the first pattern found
// anywhere in it (ignoring case) decides, nothing found means UNKNOWN.
import type { RecordingErrorCode } from '../errors';

export const CORE_ERROR_CODES: readonly (readonly [pattern: string, code: RecordingErrorCode])[] = [
  ['permission denied for microphone', 'PERMISSION_DENIED_MICROPHONE'],
  ['permission denied for system audio', 'PERMISSION_DENIED_SYSTEM_AUDIO'],
  ['system audio capture is not available', 'SYSTEM_AUDIO_UNAVAILABLE'],
  ['no audio input device found', 'DEVICE_NOT_FOUND'],
  ['audio device is busy or unavailable', 'DEVICE_IN_USE'],
  ['storage is full', 'STORAGE_FULL'],
  ['maximum recording duration exceeded', 'MAX_DURATION_REACHED'],
  ['already recording', 'RECORDING_ALREADY_ACTIVE'],
];

/** The text of a failure: an error's message, else the rejection as text. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

export function coreErrorCode(failure: unknown): RecordingErrorCode {
  const text = failureText(failure).toLowerCase();
  for (const [pattern, code] of CORE_ERROR_CODES) if (text.includes(pattern)) return code;
  return 'UNKNOWN';
}

/** The core's warning when its own length cap ended a recording. */
export const isCoreMaximumLengthWarning = (text: string) =>
  text.toLowerCase().startsWith('maximum recording length reached');
