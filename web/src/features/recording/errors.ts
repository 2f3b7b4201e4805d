// The recording error codes with their user texts and recovery actions, and
// the one way to make a RecordingError.
export type RecordingErrorCode =
  | 'PERMISSION_DENIED_MICROPHONE'
  | 'PERMISSION_DENIED_SYSTEM_AUDIO'
  | 'SYSTEM_AUDIO_UNAVAILABLE'
  | 'DEVICE_NOT_FOUND'
  | 'DEVICE_IN_USE'
  | 'STORAGE_FULL'
  | 'STORAGE_ERROR'
  | 'RECORDING_INTERRUPTED'
  | 'ENCODING_FAILED'
  | 'MAX_DURATION_REACHED'
  | 'BROWSER_NOT_SUPPORTED'
  | 'PLATFORM_NOT_SUPPORTED'
  | 'RECORDING_ALREADY_ACTIVE'
  | 'UNKNOWN';

export type RecordingErrorActionType =
  'OPEN_SETTINGS' | 'RETRY' | 'USE_MICROPHONE_ONLY' | 'FREE_STORAGE' | 'STOP_PREVIOUS_RECORDING';

export interface RecordingErrorAction {
  type: RecordingErrorActionType;
  label: string;
}

interface ErrorEntry {
  title: string;
  description: string;
  recoverable: boolean;
  action?: RecordingErrorAction;
}

const action = (type: RecordingErrorActionType, label: string): RecordingErrorAction => ({ type, label });

export const ERROR_MESSAGES: Readonly<Record<RecordingErrorCode, ErrorEntry>> = {
  PERMISSION_DENIED_MICROPHONE: {
    title: 'Microphone Access Denied',
    description: 'Please allow microphone access in your browser or system settings to record audio.',
    recoverable: true,
    action: action('OPEN_SETTINGS', 'Open Settings'),
  },
  PERMISSION_DENIED_SYSTEM_AUDIO: {
    title: 'Screen Recording Permission Required',
    description:
      'To capture meeting audio, please grant screen recording permission. You can continue with microphone only.',
    recoverable: true,
    action: action('USE_MICROPHONE_ONLY', 'Use Microphone Only'),
  },
  SYSTEM_AUDIO_UNAVAILABLE: {
    title: 'System Audio Not Available',
    description: 'Your platform does not support system audio capture. Recording will use microphone only.',
    recoverable: true,
    action: action('USE_MICROPHONE_ONLY', 'Continue with Microphone'),
  },
  DEVICE_NOT_FOUND: {
    title: 'Microphone Not Found',
    description: 'No microphone was detected. Please connect a microphone and try again.',
    recoverable: true,
    action: action('RETRY', 'Try Again'),
  },
  DEVICE_IN_USE: {
    title: 'Microphone In Use',
    description:
      'Your microphone is being used by another application. Please close other apps using the microphone and try again.',
    recoverable: true,
    action: action('RETRY', 'Try Again'),
  },
  STORAGE_FULL: {
    title: 'Storage Full',
    description: 'Not enough storage space to save the recording. Please free up some space and try again.',
    recoverable: true,
    action: action('FREE_STORAGE', 'Free Storage'),
  },
  STORAGE_ERROR: {
    title: 'Storage Error',
    description: 'Failed to save recording data. Your browser storage may be corrupted or disabled.',
    recoverable: false,
  },
  RECORDING_INTERRUPTED: {
    title: 'Recording Interrupted',
    description: 'The recording was interrupted unexpectedly. Your partial recording may have been saved.',
    recoverable: true,
    action: action('RETRY', 'Start New Recording'),
  },
  ENCODING_FAILED: {
    title: 'Encoding Failed',
    description: 'Failed to encode the audio recording. This may be due to a browser limitation.',
    recoverable: false,
  },
  MAX_DURATION_REACHED: {
    title: 'Maximum Duration Reached',
    description: 'The recording reached its maximum length and was stopped automatically.',
    recoverable: false,
  },
  BROWSER_NOT_SUPPORTED: {
    title: 'Browser Not Supported',
    description:
      'Your browser does not support live recording. Please use Chrome, Edge, or Firefox for the best experience.',
    recoverable: false,
  },
  PLATFORM_NOT_SUPPORTED: {
    title: 'Platform Not Supported',
    description: 'Recording is not supported on this platform or device.',
    recoverable: false,
  },
  RECORDING_ALREADY_ACTIVE: {
    title: 'Another Recording Is Still Running',
    description:
      'A previous recording is still running in the background. Stop it to start a new one. Its audio is kept, and you can recover it from Record Live.',
    recoverable: true,
    action: action('STOP_PREVIOUS_RECORDING', 'Stop the previous recording'),
  },
  UNKNOWN: {
    title: 'Recording Error',
    description: 'An unexpected error occurred while recording. Please try again.',
    recoverable: true,
    action: action('RETRY', 'Try Again'),
  },
};

export class RecordingError extends Error {
  readonly code: RecordingErrorCode;
  readonly recoverable: boolean;
  readonly userMessage: string;
  readonly action: RecordingErrorAction | undefined;
  constructor(code: RecordingErrorCode, message: string) {
    super(message);
    this.name = 'RecordingError';
    const entry = ERROR_MESSAGES[code];
    this.code = code;
    this.recoverable = entry.recoverable;
    this.userMessage = entry.description;
    this.action = entry.action;
  }
}

export function createRecordingError(code: RecordingErrorCode, technicalMessage?: string): RecordingError {
  return new RecordingError(code, technicalMessage ?? ERROR_MESSAGES[code].description);
}
