// The engine-neutral recording model: the records every recording engine
// speaks in and the interface the desktop engine implements.
import type { AudioSource, RecordingStatusWord } from '../../bridge/wire';
import type { Platform } from '../../lib/platform';

export type { AudioSource, Platform };
export type RecordingStatus = RecordingStatusWord;

/** A recording is live while it records or is paused. */
export const isLiveStatus = (s: RecordingStatus) => s === 'recording' || s === 'paused';
/** A capture is active while live or while permission is being asked for. */
export const isCaptureStatus = (s: RecordingStatus) => isLiveStatus(s) || s === 'requesting_permission';

export type PermissionStatus = 'granted' | 'denied' | 'prompt' | 'unavailable';
export interface PermissionState {
  microphone: PermissionStatus;
  systemAudio: PermissionStatus;
}

export interface RecordingCapabilities {
  hasMicrophone: boolean;
  hasSystemAudio: boolean;
  canPause: boolean;
  maxDurationSeconds: number | null;
  supportedFormats: string[];
  limitations: string[];
}

export interface PlatformInfo {
  platform: Platform;
  displayName: string;
  version: string;
  isFullySupported: boolean;
  isPartiallySupported: boolean;
  limitations: string[];
}

/** A finished desktop recording's metadata, as the core sends it. */
export interface RecordingMetadata {
  duration: number;
  sampleRate: number;
  channels: number;
  format: string;
  hasSystemAudio: boolean;
  fileSizeBytes: number;
}

export interface EngineProgress {
  duration: number;
  estimatedSizeKB: number;
  audioLevel: number;
  lastAutoSaveTime: Date | null;
  durationWarning: string | null;
  hasSystemAudio: boolean;
}

export interface CompletedRecording {
  blob: Blob;
  metadata: RecordingMetadata;
  /** Absolute path of the file in the recordings folder (always set on the desktop). */
  localPath?: string;
}

export interface RecoveryInfo {
  id: string;
  projectId: string | null;
  duration: number;
  savedAt: Date;
  hasSystemAudio?: boolean;
  chunkCount?: number;
}

export type Unsubscribe = () => void;

/** What every recording engine offers; the desktop engine talks to the core. */
export interface RecordingEngine {
  getCapabilities(): Promise<RecordingCapabilities>;
  getPlatformInfo(): PlatformInfo;
  setProjectId(projectId: string | null): void;
  checkPermissions(): Promise<PermissionState>;
  requestPermissions(sources: readonly AudioSource[]): Promise<PermissionState>;
  openAppSettings?(): Promise<void>;
  start(sources: readonly AudioSource[]): Promise<void>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  stop(): Promise<CompletedRecording>;
  cancel(): Promise<void>;
  getStatus(): RecordingStatus;
  getProgress(): EngineProgress;
  getAnalyserNode(): AnalyserNode | null;
  onStatusChange(callback: (status: RecordingStatus) => void): Unsubscribe;
  onProgress(callback: (progress: EngineProgress) => void): Unsubscribe;
  onError(callback: (error: Error) => void): Unsubscribe;
  saveChunk(): Promise<void>;
  flushForRecovery?(): Promise<void>;
  hasRecoverableSession(projectId?: string): Promise<boolean>;
  getRecoveryInfo(projectId?: string): Promise<RecoveryInfo | null>;
  recoverSession(sessionId: string): Promise<CompletedRecording | null>;
  dismissRecovery(sessionId: string): Promise<void>;
  preserveForRecovery?(): Promise<void>;
  stopPreviousRecording?(): Promise<void>;
  dispose(): void;
}
