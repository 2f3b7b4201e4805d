// The recording engine of the desktop build: the core captures, mixes, meters,
// keeps recovery data and encodes; this class drives it through the recording
// commands and polls it (the core sends no recording events): the level meter,
// capture failures, the auto-save timer, the finished file read back into
// memory, and the recovery calls.
import type { AudioSource } from '../../../bridge';
import { createRecordingError, RecordingError, type RecordingErrorCode } from '../errors';
import { AUTO_SAVE_INTERVAL_MS, estimateFileSizeKB, getDurationWarning } from '../limits';
import type {
  CompletedRecording,
  EngineProgress,
  PermissionState,
  PlatformInfo,
  RecordingCapabilities,
  RecordingEngine,
  RecordingStatus,
  RecoveryInfo,
  Unsubscribe,
} from '../types';
import { isLiveStatus } from '../types';
import * as core from './commands';
import { coreErrorCode, failureText, isCoreMaximumLengthWarning } from './coreErrors';
import { discardDesktopRecording, rememberNativeRecording } from './nativeFiles';
import { claimDesktopRecording, releaseDesktopRecording } from './owner';
import { putPendingRecording } from './pendingRecording';
import { desktopPlatformInfo, MICROPHONE_SETTINGS_URL, NO_SETTINGS_PAGE_TEXT } from './platformInfo';

export const PROGRESS_INTERVAL_MS = 1000;
export const LEVEL_INTERVAL_MS = 66;
export const CAPTURE_ERROR_INTERVAL_MS = 2000;
/** More than the core's warning queue holds (16), so one drain empties it. */
const MAX_DRAINED_WARNINGS = 32;

type Listener<T> = (value: T) => void;

export class DesktopRecordingEngine implements RecordingEngine {
  private status: RecordingStatus = 'idle';
  private disposed = false;
  private cancelRequested = false;
  private stopping = false;
  private projectId: string | null = null;
  private readonly statusListeners = new Set<Listener<RecordingStatus>>();
  private readonly progressListeners = new Set<Listener<EngineProgress>>();
  private readonly errorListeners = new Set<Listener<Error>>();
  private timers: ReturnType<typeof setInterval>[] = [];
  private inFlightSave: Promise<void> | null = null;
  private levelInFlight = false;
  private captureErrorInFlight = false;
  private startTime = 0;
  private pauseStartTime = 0;
  private totalPausedDuration = 0;
  private lastAutoSaveTime: Date | null = null;
  private currentAudioLevel = 0;
  private currentHasSystemAudio = false;
  private readonly platform: PlatformInfo;

  constructor(platformInfo: PlatformInfo = desktopPlatformInfo()) {
    this.platform = platformInfo;
  }

  async getCapabilities(): Promise<RecordingCapabilities> {
    try {
      return await core.getCapabilities();
    } catch {
      return {
        hasMicrophone: false,
        hasSystemAudio: false,
        canPause: false,
        maxDurationSeconds: null,
        supportedFormats: [],
        limitations: ['Failed to get capabilities'],
      };
    }
  }

  getPlatformInfo(): PlatformInfo {
    return this.platform;
  }

  setProjectId(projectId: string | null): void {
    this.projectId = projectId;
  }

  async checkPermissions(): Promise<PermissionState> {
    try {
      return await core.checkPermissions();
    } catch {
      return { microphone: 'prompt', systemAudio: 'prompt' };
    }
  }

  async requestPermissions(sources: readonly AudioSource[]): Promise<PermissionState> {
    this.setStatus('requesting_permission');
    try {
      const answer = await core.requestPermissions(sources);
      this.setStatus('idle');
      return answer;
    } catch (failure) {
      this.setStatus('idle');
      this.emitError(createRecordingError('PERMISSION_DENIED_MICROPHONE', failureText(failure)));
      throw failure;
    }
  }

  async openAppSettings(): Promise<void> {
    const url = MICROPHONE_SETTINGS_URL[this.platform.platform];
    if (!url) throw new Error(NO_SETTINGS_PAGE_TEXT);
    await core.openSettingsPage(url);
  }

  async start(sources: readonly AudioSource[]): Promise<void> {
    if (isLiveStatus(this.status)) throw new Error('Already recording');
    this.cancelRequested = false;
    this.setStatus('requesting_permission');
    this.stopping = false;
    let permission: PermissionState;
    try {
      permission = await core.requestPermissions(sources);
    } catch (failure) {
      return this.failStart(failure);
    }
    if (sources.includes('microphone') && permission.microphone !== 'granted') {
      const detail =
        permission.microphone === 'prompt'
          ? 'The microphone permission request was not answered'
          : `Microphone permission is ${permission.microphone}`;
      const error = createRecordingError('PERMISSION_DENIED_MICROPHONE', detail);
      this.setStatus('error');
      this.emitError(error);
      throw error;
    }
    claimDesktopRecording(this);
    try {
      await this.drainStaleWarnings();
      await core.startRecording(sources, this.projectId);
      try {
        this.currentHasSystemAudio = await core.getSystemAudioCapturing();
      } catch {
        this.currentHasSystemAudio = false;
      }
      this.startTime = Date.now();
      this.pauseStartTime = 0;
      this.totalPausedDuration = 0;
      this.lastAutoSaveTime = new Date(this.startTime);
      if (this.disposed) {
        // Its screen closed during the start: nothing could show or stop it.
        await core.cancelRecording().catch(() => {});
        releaseDesktopRecording(this);
        return;
      }
      this.setStatus('recording');
      this.startPolls();
    } catch (failure) {
      this.failStart(failure);
    }
  }

  /** A warning queued after the last poll of an earlier recording must not end this one. */
  private async drainStaleWarnings(): Promise<void> {
    for (let i = 0; i < MAX_DRAINED_WARNINGS; i++) {
      let warning: string | null;
      try {
        warning = await core.getCaptureError();
      } catch {
        return;
      }
      if (warning === null) return;
      console.info('Earlier recording warning dropped before start:', warning);
    }
  }

  private failStart(failure: unknown): never {
    releaseDesktopRecording(this);
    this.setStatus('error');
    this.emitError(createRecordingError(coreErrorCode(failure), failureText(failure)));
    throw failure;
  }

  async pause(): Promise<void> {
    if (this.status !== 'recording') throw new Error('Not recording');
    try {
      await core.pauseRecording();
    } catch (failure) {
      this.emitCoreError(failure);
      throw failure;
    }
    this.pauseStartTime = Date.now();
    this.setStatus('paused');
  }

  async resume(): Promise<void> {
    if (this.status !== 'paused') throw new Error('Not paused');
    try {
      await core.resumeRecording();
    } catch (failure) {
      this.emitCoreError(failure);
      throw failure;
    }
    if (this.pauseStartTime > 0) {
      this.totalPausedDuration += Date.now() - this.pauseStartTime;
      this.pauseStartTime = 0;
    }
    this.setStatus('recording');
  }

  async stop(): Promise<CompletedRecording> {
    if (!isLiveStatus(this.status)) throw new Error('Not recording');
    this.clearPolls();
    await this.settleAutoSave();
    let result: Awaited<ReturnType<typeof core.stopRecording>>;
    try {
      result = await core.stopRecording();
    } catch (failure) {
      this.setStatus('error');
      this.emitCoreError(failure);
      throw failure;
    }
    this.setStatus('stopped');
    releaseDesktopRecording(this);
    return this.loadRecording(result);
  }

  /** Reads the finished file into memory and registers it; the file itself is already safe on disk. */
  private async loadRecording(result: Awaited<ReturnType<typeof core.stopRecording>>): Promise<CompletedRecording> {
    const path = result.isFilePath ? result.data : undefined;
    try {
      let blob: Blob;
      if (path !== undefined) {
        let bytes: Uint8Array<ArrayBuffer>;
        try {
          bytes = await core.readRecordingFile(path);
        } catch (error) {
          console.error('Failed to read recording file:', error);
          throw new Error('Unable to read recording file. Please check the file exists and try again.');
        }
        blob = new Blob([bytes], { type: result.metadata.format || 'audio/wav' });
        rememberNativeRecording(blob, path, discardDesktopRecording);
      } else {
        blob = base64Blob(result.data, result.metadata.format);
      }
      return { blob, metadata: result.metadata, ...(path !== undefined ? { localPath: path } : {}) };
    } catch (error) {
      const detail =
        path !== undefined
          ? `Recording was saved to ${path} but could not be read back: Error: ${failureText(error)}`
          : failureText(error);
      console.error(detail);
      this.emitError(createRecordingError('UNKNOWN', detail));
      throw new Error(detail);
    }
  }

  async cancel(): Promise<void> {
    this.cancelRequested = true;
    this.clearPolls();
    await this.settleAutoSave();
    try {
      await core.cancelRecording();
    } catch (error) {
      console.error('Failed to cancel recording:', error);
      return;
    }
    releaseDesktopRecording(this);
    this.setStatus('idle');
    this.startTime = 0;
    this.totalPausedDuration = 0;
  }

  async preserveForRecovery(): Promise<void> {
    if (!isLiveStatus(this.status)) return;
    this.cancelRequested = true;
    this.clearPolls();
    await this.settleAutoSave();
    try {
      await core.stopRecordingForRecovery();
    } finally {
      releaseDesktopRecording(this);
    }
    this.setStatus('idle');
  }

  async stopPreviousRecording(): Promise<void> {
    await core.stopRecordingForRecovery();
    this.setStatus('idle');
  }

  async saveChunk(): Promise<void> {
    if (this.stopping) return;
    const save = (async () => {
      try {
        await core.saveChunk();
        this.lastAutoSaveTime = new Date();
      } catch (error) {
        console.error('Failed to save chunk:', error);
      }
    })();
    this.inFlightSave = save;
    try {
      await save;
    } finally {
      if (this.inFlightSave === save) this.inFlightSave = null;
    }
  }

  /** No save may start or be outstanding once a stop, cancel or keep has begun. */
  private async settleAutoSave(): Promise<void> {
    this.stopping = true;
    if (this.inFlightSave) await this.inFlightSave;
  }

  getStatus(): RecordingStatus {
    return this.status;
  }

  getProgress(): EngineProgress {
    let duration = 0;
    if (this.startTime !== 0) {
      const now = Date.now();
      let paused = this.totalPausedDuration;
      if (this.status === 'paused' && this.pauseStartTime > 0) paused += now - this.pauseStartTime;
      duration = Math.max(0, Math.floor((now - this.startTime - paused) / 1000));
    }
    return {
      duration,
      estimatedSizeKB: estimateFileSizeKB(duration),
      audioLevel: this.currentAudioLevel,
      durationWarning: getDurationWarning(duration),
      lastAutoSaveTime: this.lastAutoSaveTime,
      hasSystemAudio: this.currentHasSystemAudio,
    };
  }

  getAnalyserNode(): null {
    return null;
  }

  onStatusChange(callback: Listener<RecordingStatus>): Unsubscribe {
    this.statusListeners.add(callback);
    return () => void this.statusListeners.delete(callback);
  }

  onProgress(callback: Listener<EngineProgress>): Unsubscribe {
    this.progressListeners.add(callback);
    return () => void this.progressListeners.delete(callback);
  }

  onError(callback: Listener<Error>): Unsubscribe {
    this.errorListeners.add(callback);
    return () => void this.errorListeners.delete(callback);
  }

  async hasRecoverableSession(projectId?: string): Promise<boolean> {
    return (await this.getRecoveryInfo(projectId)) !== null;
  }

  async getRecoveryInfo(projectId?: string): Promise<RecoveryInfo | null> {
    try {
      const info = await core.getRecoveryInfo(projectId);
      if (!info) return null;
      return {
        id: info.id,
        projectId: info.projectId,
        duration: info.duration,
        savedAt: new Date(info.savedAt * 1000),
        chunkCount: info.chunkCount,
      };
    } catch (error) {
      console.error('Failed to read recovery info:', error);
      return null;
    }
  }

  async recoverSession(sessionId: string): Promise<CompletedRecording | null> {
    try {
      return await this.loadRecording(await core.recoverSession(sessionId));
    } catch (error) {
      console.error('Failed to recover session:', error);
      return null;
    }
  }

  async dismissRecovery(sessionId: string): Promise<void> {
    try {
      await core.dismissRecovery(sessionId);
    } catch (error) {
      console.error('Failed to dismiss recovery:', error);
    }
  }

  dispose(): void {
    this.disposed = true;
    if (isLiveStatus(this.status) && !this.cancelRequested) {
      core.cancelRecording().catch((error: unknown) => {
        console.error('Failed to cancel the recording of a closed screen:', error);
      });
    }
    if (!this.cancelRequested) releaseDesktopRecording(this);
    this.clearPolls();
    this.statusListeners.clear();
    this.progressListeners.clear();
    this.errorListeners.clear();
  }

  private startPolls(): void {
    this.timers.forEach((t) => clearInterval(t));
    this.timers = [
      setInterval(() => {
        const progress = this.getProgress();
        this.progressListeners.forEach((l) => l(progress));
      }, PROGRESS_INTERVAL_MS),
      setInterval(() => void this.pollLevel(), LEVEL_INTERVAL_MS),
      setInterval(() => void this.pollCaptureError(), CAPTURE_ERROR_INTERVAL_MS),
      setInterval(() => {
        if (this.status === 'recording') void this.saveChunk();
      }, AUTO_SAVE_INTERVAL_MS),
    ];
  }

  private clearPolls(): void {
    this.timers.forEach((t) => clearInterval(t));
    this.timers = [];
    this.currentAudioLevel = 0;
    this.currentHasSystemAudio = false;
  }

  private async pollLevel(): Promise<void> {
    if (this.levelInFlight) return;
    this.levelInFlight = true;
    try {
      const reading = await core.getAudioLevel();
      if (this.timers.length > 0) this.currentAudioLevel = Math.min(1, Math.max(0, reading.level / 255));
    } catch {
      // A missed reading; the next tick reads again.
    } finally {
      this.levelInFlight = false;
    }
  }

  private async pollCaptureError(): Promise<void> {
    if (this.captureErrorInFlight) return;
    this.captureErrorInFlight = true;
    let warning: string | null;
    try {
      warning = await core.getCaptureError();
    } catch {
      return;
    } finally {
      this.captureErrorInFlight = false;
    }
    if (warning === null || !isLiveStatus(this.status) || this.stopping) return;
    // The core's own length cap is the maximum-duration outcome, not an interruption.
    const code: RecordingErrorCode = isCoreMaximumLengthWarning(warning)
      ? 'MAX_DURATION_REACHED'
      : 'RECORDING_INTERRUPTED';
    this.emitError(createRecordingError(code, warning));
    try {
      const recording = await this.stop();
      // Nobody asked for this stop: the page-wide slot hands it to whoever shows recordings next.
      putPendingRecording({ recording, reason: 'engine-stop', message: warning, code });
    } catch {
      // Reported through the stop's own error event.
    }
  }

  private setStatus(status: RecordingStatus): void {
    if (this.status === status) return;
    this.status = status;
    this.statusListeners.forEach((l) => l(status));
  }

  private emitCoreError(failure: unknown): void {
    this.emitError(createRecordingError(coreErrorCode(failure), failureText(failure)));
  }

  private emitError(error: RecordingError): void {
    this.errorListeners.forEach((l) => l(error));
  }
}

function base64Blob(data: string, format: string): Blob {
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type: format });
}
