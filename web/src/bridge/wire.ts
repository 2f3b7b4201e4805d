// The core's wire types as the page reads them, with their decoders: the
// records the recording, library, upload and private-mode commands answer.
import { array, boolean, nullable, number, object, oneOf, string, type Decoder } from './decode';

export const AUDIO_SOURCES = ['microphone', 'system'] as const;
export type AudioSource = (typeof AUDIO_SOURCES)[number];

export const RECORDING_STATUSES = ['idle', 'requesting_permission', 'recording', 'paused', 'stopped', 'error'] as const;
export type RecordingStatusWord = (typeof RECORDING_STATUSES)[number];
export const recordingStatus = oneOf(RECORDING_STATUSES);

export const LOCAL_RETENTIONS = ['keep_until_deleted', 'days_30', 'after_upload_and_transcription'] as const;
export type LocalRetention = (typeof LOCAL_RETENTIONS)[number];
export const localRetention = oneOf(LOCAL_RETENTIONS);

export interface EnqueueRequest {
  meetingId: string;
  projectId: string;
  userId: string;
  filePath: string;
  fileName: string;
  authToken: string;
  mimeType?: string | null;
  displayName?: string | null;
}

const permissionWord = oneOf(['granted', 'denied', 'prompt', 'unavailable'] as const);
export const corePermissions = object({ microphone: permissionWord, system_audio: permissionWord });
export type CorePermissions = ReturnType<typeof corePermissions>;

export const coreCapabilities = object({
  hasMicrophone: boolean,
  hasSystemAudio: boolean,
  canPause: boolean,
  maxDurationSeconds: nullable(number),
  supportedFormats: array(string),
  limitations: array(string),
});
export type CoreCapabilities = ReturnType<typeof coreCapabilities>;

export const corePlatformInfo = object({
  platform: string,
  displayName: string,
  version: string,
  isFullySupported: boolean,
  isPartiallySupported: boolean,
  limitations: array(string),
});

export const coreProgress = object({
  duration: number,
  estimatedSizeKb: number,
  durationWarning: nullable(string),
  lastAutoSaveTime: nullable(string),
});

export const audioLevel = object({ level: number, peak: number, isClipping: boolean });

export const recordingMetadata = object({
  duration: number,
  sampleRate: number,
  channels: number,
  format: string,
  hasSystemAudio: boolean,
  fileSizeBytes: number,
});
export type RecordingMetadata = ReturnType<typeof recordingMetadata>;

export const recordingResult = object({ data: string, isFilePath: boolean, metadata: recordingMetadata });
export type RecordingResult = ReturnType<typeof recordingResult>;

export const recoveryInfo = object({
  id: string,
  projectId: nullable(string),
  duration: number,
  savedAt: number,
  chunkCount: number,
});

export const queueStats = object({ pending: number, uploading: number, failed: number, synced: number, total: number });
export type QueueStats = ReturnType<typeof queueStats>;

const uploadStatus = oneOf(['pending', 'uploading', 'synced', 'failed', 'cancelled'] as const);
export const uploadEntry = object({
  id: string,
  meetingId: string,
  projectId: string,
  userId: string,
  filePath: string,
  fileName: string,
  fileSizeBytes: number,
  mimeType: string,
  status: uploadStatus,
  retryCount: number,
  maxRetries: number,
  errorMessage: nullable(string),
  errorCategory: nullable(oneOf(['retriable', 'permanent', 'auth_expired'] as const)),
  nextRetryAt: nullable(string),
  createdAt: string,
  updatedAt: string,
  completedAt: nullable(string),
});

export const uploadProgress = object({
  entryId: string,
  meetingId: string,
  status: uploadStatus,
  errorMessage: nullable(string),
  retryCount: number,
});

export const recordingsFolder = object({ path: string, count: number, totalBytes: number });
export const localFile = object({ path: string, sizeBytes: number });

/** A decoder whose type is spelled out by the caller for records read elsewhere. */
export type Decoded<D> = D extends Decoder<infer T> ? T : never;
