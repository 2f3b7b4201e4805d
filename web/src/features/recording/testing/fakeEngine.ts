// A recording engine the controller's tests drive by hand: statuses, progress
// and errors are pushed by the test; every call is logged; a stop can be held.
import { rememberNativeRecording } from '../engine/nativeFiles';
import { createRecordingError, type RecordingErrorCode } from '../errors';
import type {
  CompletedRecording,
  EngineProgress,
  PermissionState,
  RecordingCapabilities,
  RecordingEngine,
  RecordingStatus,
  RecoveryInfo,
} from '../types';
import { deferred, type Deferred } from './fakeCore';

export class FakeEngine implements RecordingEngine {
  status: RecordingStatus = 'idle';
  calls: string[] = [];
  recovery: RecoveryInfo | null = null;
  stopHold: Deferred | null = null;
  removed: string[] = [];
  private nextFile = 1;
  private readonly statusCbs = new Set<(s: RecordingStatus) => void>();
  private readonly progressCbs = new Set<(p: EngineProgress) => void>();
  private readonly errorCbs = new Set<(e: Error) => void>();

  async getCapabilities(): Promise<RecordingCapabilities> {
    return {
      hasMicrophone: true,
      hasSystemAudio: true,
      canPause: true,
      maxDurationSeconds: 14400,
      supportedFormats: ['audio/ogg'],
      limitations: [],
    };
  }
  getPlatformInfo() {
    return {
      platform: 'desktop-linux' as const,
      displayName: 'Linux',
      version: '',
      isFullySupported: true,
      isPartiallySupported: true,
      limitations: [],
    };
  }
  setProjectId() {}
  async checkPermissions(): Promise<PermissionState> {
    return { microphone: 'granted', systemAudio: 'granted' };
  }
  async requestPermissions(): Promise<PermissionState> {
    return { microphone: 'granted', systemAudio: 'granted' };
  }
  async start() {
    this.calls.push('start');
    this.set('recording');
  }
  async pause() {
    this.calls.push('pause');
    this.set('paused');
  }
  async resume() {
    this.calls.push('resume');
    this.set('recording');
  }
  async stop(): Promise<CompletedRecording> {
    this.calls.push('stop');
    if (this.stopHold) await this.stopHold.promise;
    this.set('stopped');
    return this.finished();
  }
  finished(): CompletedRecording {
    const blob = new Blob([`audio ${this.nextFile}`], { type: 'audio/ogg' });
    const path = `/rec/recording_${this.nextFile++}.ogg`;
    rememberNativeRecording(blob, path, async (p) => void this.removed.push(p));
    return {
      blob,
      localPath: path,
      metadata: {
        duration: 75,
        sampleRate: 16000,
        channels: 1,
        format: 'audio/ogg',
        hasSystemAudio: true,
        fileSizeBytes: 9,
      },
    };
  }
  async cancel() {
    this.calls.push('cancel');
    this.set('idle');
  }
  async preserveForRecovery() {
    this.calls.push('preserve');
    this.set('idle');
  }
  async stopPreviousRecording() {
    this.calls.push('stop-previous');
    this.set('idle');
  }
  getStatus() {
    return this.status;
  }
  getProgress(): EngineProgress {
    return {
      duration: 0,
      estimatedSizeKB: 0,
      audioLevel: 0,
      lastAutoSaveTime: null,
      durationWarning: null,
      hasSystemAudio: true,
    };
  }
  getAnalyserNode() {
    return null;
  }
  onStatusChange(cb: (s: RecordingStatus) => void) {
    this.statusCbs.add(cb);
    return () => void this.statusCbs.delete(cb);
  }
  onProgress(cb: (p: EngineProgress) => void) {
    this.progressCbs.add(cb);
    return () => void this.progressCbs.delete(cb);
  }
  onError(cb: (e: Error) => void) {
    this.errorCbs.add(cb);
    return () => void this.errorCbs.delete(cb);
  }
  async saveChunk() {
    this.calls.push('save');
  }
  async hasRecoverableSession() {
    return this.recovery !== null;
  }
  async getRecoveryInfo() {
    return this.recovery;
  }
  async recoverSession(): Promise<CompletedRecording | null> {
    this.calls.push('recover');
    return this.finished();
  }
  async dismissRecovery() {
    this.calls.push('dismiss');
  }
  dispose() {
    this.calls.push('dispose');
  }

  set(status: RecordingStatus) {
    this.status = status;
    this.statusCbs.forEach((cb) => cb(status));
  }
  emitProgress(duration: number) {
    const p = { ...this.getProgress(), duration, estimatedSizeKB: duration * 16 };
    this.progressCbs.forEach((cb) => cb(p));
  }
  emitError(code: RecordingErrorCode, message: string) {
    const e = createRecordingError(code, message);
    this.errorCbs.forEach((cb) => cb(e));
  }
  holdStop() {
    this.stopHold = deferred();
    return this.stopHold;
  }
}
