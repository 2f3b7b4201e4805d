// The recording controller: owns one engine for the life of its panel and
// turns the engine's callbacks into screen state. Its actions never fail
// outward. When the panel goes away the teardown decision says whether a live
// recording is kept for recovery (the default) or discarded; a finished
// recording nobody received waits in the page-wide pending slot.
import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { coreErrorCode } from '../engine/coreErrors';
import { createRecordingEngine } from '../engine/createRecordingEngine';
import { discardNativeRecording } from '../engine/nativeFiles';
import {
  putPendingRecording,
  subscribePendingRecording,
  takePendingRecording,
  peekPendingRecording,
} from '../engine/pendingRecording';
import { createRecordingError, RecordingError } from '../errors';
import { formatDuration } from '../../../lib/format';
import { getDurationWarning, resolveEffectiveMaxDuration } from '../limits';
import {
  isLiveStatus,
  type AudioSource,
  type CompletedRecording,
  type PermissionStatus,
  type PlatformInfo,
  type RecordingCapabilities,
  type RecordingEngine,
  type RecordingStatus,
  type RecoveryInfo,
} from '../types';
import { capLabel, restoredText, teardownAction, type TeardownMode } from './model';
import { notice, reportRecordingFailure } from './reporting';
import { RecordingTeardownContext } from './teardown';

export interface UseRecordingOptions {
  projectId?: string | null;
  defaultSources?: readonly AudioSource[];
  onRecordingComplete?: (recording: CompletedRecording) => void;
  onError?: (error: RecordingError) => void;
  /** The engine factory (tests hand in a fake). */
  createEngine?: () => Promise<RecordingEngine>;
}

const DEFAULT_SOURCES: readonly AudioSource[] = ['microphone', 'system'];
const LEAVE_TEXT = 'Recording in progress. Are you sure you want to leave?';

const messageOf = (e: unknown, fallback: string) =>
  e instanceof RecordingError ? e.userMessage : e instanceof Error && e.message ? e.message : fallback;

export function useRecording(options: UseRecordingOptions = {}) {
  const { projectId = null, defaultSources = DEFAULT_SOURCES } = options;
  const teardown = useContext(RecordingTeardownContext);
  const latest = useRef(options);
  latest.current = options;

  const [status, setStatus] = useState<RecordingStatus>('idle');
  const [duration, setDuration] = useState(0);
  const [estimatedFileSize, setEstimatedFileSize] = useState(0);
  const [durationWarning, setDurationWarning] = useState<string | null>(null);
  const [lastAutoSave, setLastAutoSave] = useState<Date | null>(null);
  const [audioLevel, setAudioLevel] = useState(0);
  const [hasSystemAudio, setHasSystemAudio] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [audioBlob, setAudioBlob] = useState<Blob | null>(null);
  const [localPath, setLocalPath] = useState<string | null>(null);
  const [platformInfo, setPlatformInfo] = useState<PlatformInfo | null>(null);
  const [capabilities, setCapabilities] = useState<RecordingCapabilities | null>(null);
  const [recoverableSessionInfo, setRecoverableSessionInfo] = useState<RecoveryInfo | null>(null);
  const [engineReady, setEngineReady] = useState(false);

  const engineRef = useRef<RecordingEngine | null>(null);
  /** The decision the last unmount took, for a stop that finishes after it. */
  const unmountMode = useRef<TeardownMode | null>(null);
  const audioBlobRef = useRef<Blob | null>(null);
  audioBlobRef.current = audioBlob;
  const capStopped = useRef(false);

  const showRecording = useCallback((recording: CompletedRecording) => {
    setAudioBlob(recording.blob);
    setLocalPath(recording.localPath ?? null);
    setDuration(recording.metadata.duration);
    setHasSystemAudio(recording.metadata.hasSystemAudio);
    setStatus('stopped');
  }, []);

  /** Offers a finished recording that nobody received, unless this panel already shows one. */
  const adoptPending = useCallback(() => {
    const engine = engineRef.current;
    if (!engine || audioBlobRef.current || isLiveStatus(engine.getStatus())) return;
    if (!peekPendingRecording()) return;
    const pending = takePendingRecording();
    if (!pending) return;
    showRecording(pending.recording);
    if (pending.code && pending.reason === 'engine-stop') {
      const e = createRecordingError(pending.code, pending.message);
      setError(e.userMessage);
      latest.current.onError?.(e);
    }
  }, [showRecording]);

  // Start-up, and teardown on unmount or before a restart.
  useEffect(() => {
    let alive = true;
    let engine: RecordingEngine | null = null;
    const unsubscribe: (() => void)[] = [];
    unmountMode.current = null;
    (async () => {
      try {
        const made = await (latest.current.createEngine ?? createRecordingEngine)();
        if (!alive) return made.dispose();
        engine = made;
        engineRef.current = made;
        if (projectId) made.setProjectId(projectId);
        setPlatformInfo(made.getPlatformInfo());
        const caps = await made.getCapabilities();
        if (!alive) return;
        setCapabilities(caps);
        const info = await made.getRecoveryInfo(projectId ?? undefined);
        if (!alive) return;
        setRecoverableSessionInfo(info);
        unsubscribe.push(
          made.onStatusChange((s) => setStatus(s)),
          made.onProgress((p) => {
            setDuration(p.duration);
            setEstimatedFileSize(p.estimatedSizeKB);
            setDurationWarning(
              getDurationWarning(p.duration, resolveEffectiveMaxDuration(caps.maxDurationSeconds) ?? undefined),
            );
            setLastAutoSave(p.lastAutoSaveTime);
            setAudioLevel(p.audioLevel);
            setHasSystemAudio(p.hasSystemAudio);
          }),
          made.onError((e) => {
            const re = e instanceof RecordingError ? e : createRecordingError('UNKNOWN', e.message);
            setError(re.userMessage);
            latest.current.onError?.(re);
            reportRecordingFailure(re, { code: re.code, recoverable: re.recoverable, action: re.action?.type ?? null });
          }),
          subscribePendingRecording(() => adoptPending()),
        );
        setEngineReady(true);
        adoptPending();
      } catch (e) {
        console.error('Failed to initialize recording:', e);
        setError('Failed to initialize recording');
        reportRecordingFailure(e, { phase: 'init' });
      }
    })();
    return () => {
      alive = false;
      unsubscribe.forEach((u) => u());
      engineRef.current = null;
      setEngineReady(false);
      const mode: TeardownMode = teardown?.current ?? 'preserve';
      if (teardown && teardown.current === 'discard') teardown.current = 'preserve';
      unmountMode.current = mode;
      if (!engine) return;
      const ended = engine;
      const action = teardownAction(mode, ended.getStatus(), typeof ended.preserveForRecovery === 'function');
      if (action !== 'none') {
        const ending =
          action === 'preserve' && ended.preserveForRecovery ? ended.preserveForRecovery() : ended.cancel();
        ending.then(
          () => {
            if (action === 'preserve') {
              notice.success(
                'Your recording was stopped and saved',
                'Open New Meeting and choose Record Live to recover it.',
                15000,
              );
            }
          },
          (e: unknown) => {
            console.error('Failed to end the recording of a closed screen:', e);
            reportRecordingFailure(e, { phase: 'teardown', mode });
          },
        );
      }
      ended.dispose();
    };
  }, [projectId, teardown, adoptPending]);

  const startRecording = useCallback(
    async (sources: readonly AudioSource[] = defaultSources) => {
      const engine = engineRef.current;
      if (!engine) {
        setError('Recording engine is still loading. Please try again in a moment.');
        return;
      }
      setError(null);
      setAudioBlob(null);
      setDuration(0);
      setEstimatedFileSize(0);
      setDurationWarning(null);
      capStopped.current = false;
      try {
        await engine.start(sources);
        setHasSystemAudio(engine.getProgress().hasSystemAudio);
      } catch (e) {
        const text = messageOf(e, 'Failed to start recording');
        setError(text);
        const code = e instanceof RecordingError ? e.code : coreErrorCode(e);
        if (
          code !== 'PERMISSION_DENIED_MICROPHONE' &&
          code !== 'PERMISSION_DENIED_SYSTEM_AUDIO' &&
          code !== 'RECORDING_ALREADY_ACTIVE'
        ) {
          notice.error('Recording failed', text);
        }
      }
    },
    [defaultSources],
  );

  const pauseRecording = useCallback(async () => {
    await engineRef.current?.pause().catch((e: unknown) => console.error('Failed to pause recording:', e));
  }, []);
  const resumeRecording = useCallback(async () => {
    await engineRef.current?.resume().catch((e: unknown) => console.error('Failed to resume recording:', e));
  }, []);

  const stopRecording = useCallback(async (): Promise<CompletedRecording | null> => {
    const engine = engineRef.current;
    if (!engine) return null;
    try {
      const recording = await engine.stop();
      if (engineRef.current !== engine) {
        // The panel went away during the stop: only a confirmed discard deletes it.
        if (unmountMode.current === 'discard') void discardNativeRecording(recording.blob);
        else putPendingRecording({ recording, reason: 'after-unmount' });
        return null;
      }
      setAudioBlob(recording.blob);
      setLocalPath(recording.localPath ?? null);
      setHasSystemAudio(recording.metadata.hasSystemAudio);
      latest.current.onRecordingComplete?.(recording);
      return recording;
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : 'Failed to stop recording');
      console.error('Failed to stop recording:', e);
      reportRecordingFailure(e, { phase: 'stop' });
      return null;
    }
  }, []);

  const clearRecording = useCallback(async () => {
    const engine = engineRef.current;
    await engine?.cancel();
    void discardNativeRecording(audioBlobRef.current);
    setStatus('idle');
    setDuration(0);
    setHasSystemAudio(false);
    setError(null);
    setAudioBlob(null);
    setLocalPath(null);
    setEstimatedFileSize(0);
    setDurationWarning(null);
    setLastAutoSave(null);
    setAudioLevel(0);
  }, []);

  const recoverSession = useCallback(async () => {
    const engine = engineRef.current;
    const offer = recoverableSessionInfo;
    if (!engine || !offer) return;
    const recording = await engine.recoverSession(offer.id);
    if (!recording) return;
    showRecording(recording);
    setRecoverableSessionInfo(null);
    notice.success('Recording recovered', restoredText(recording.metadata.duration));
  }, [recoverableSessionInfo, showRecording]);

  const dismissRecovery = useCallback(async () => {
    const engine = engineRef.current;
    const offer = recoverableSessionInfo;
    if (!engine || !offer) return;
    await engine.dismissRecovery(offer.id);
    setRecoverableSessionInfo(null);
  }, [recoverableSessionInfo]);

  const stopPreviousRecording = useCallback(async (): Promise<boolean> => {
    const engine = engineRef.current;
    if (!engine?.stopPreviousRecording) return false;
    try {
      await engine.stopPreviousRecording();
      setError(null);
      setStatus('idle');
      setRecoverableSessionInfo(await engine.getRecoveryInfo(projectId ?? undefined));
      notice.success('Previous recording stopped', 'Its audio was kept, so you can recover it.');
      return true;
    } catch (e) {
      console.error('Failed to stop the previous recording:', e);
      reportRecordingFailure(e, { phase: 'stop-previous' });
      notice.error('Could not stop the previous recording', 'Close Quorvel completely and open it again.');
      return false;
    }
  }, [projectId]);

  const openAppSettings = useCallback(async (): Promise<boolean> => {
    const engine = engineRef.current;
    if (!engine?.openAppSettings) return false;
    try {
      await engine.openAppSettings();
      return true;
    } catch (e) {
      console.warn('Could not open the microphone settings:', e);
      return false;
    }
  }, []);

  const checkMicrophonePermission = useCallback(async (): Promise<PermissionStatus | null> => {
    try {
      return (await engineRef.current?.checkPermissions())?.microphone ?? null;
    } catch {
      return null;
    }
  }, []);

  // The page's own cap: a running (not paused) recording stops at it.
  const cap = resolveEffectiveMaxDuration(capabilities?.maxDurationSeconds ?? null) ?? 14400;
  useEffect(() => {
    if (status !== 'recording' || duration < cap || capStopped.current) return;
    capStopped.current = true;
    notice.warning('Recording stopped', `The ${capLabel(cap)} limit for a single meeting was reached.`);
    void stopRecording();
  }, [status, duration, cap, stopRecording]);

  // Leaving the page while live asks first; hiding it saves what is pending.
  const live = isLiveStatus(status);
  useEffect(() => {
    if (!live) return;
    const onBeforeUnload = (e: BeforeUnloadEvent) => {
      void engineRef.current?.saveChunk().catch(() => {});
      e.preventDefault();
      e.returnValue = LEAVE_TEXT;
      return LEAVE_TEXT;
    };
    window.addEventListener('beforeunload', onBeforeUnload);
    return () => window.removeEventListener('beforeunload', onBeforeUnload);
  }, [live]);
  useEffect(() => {
    if (status !== 'recording') return;
    const save = () => void engineRef.current?.saveChunk().catch(() => {});
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') save();
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('pagehide', save);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('pagehide', save);
    };
  }, [status]);

  return {
    status,
    isIdle: status === 'idle',
    isRecording: status === 'recording',
    isPaused: status === 'paused',
    isStopped: status === 'stopped',
    isError: status === 'error',
    isRequesting: status === 'requesting_permission',
    duration,
    durationFormatted: formatDuration(duration),
    estimatedFileSize,
    durationWarning,
    lastAutoSave,
    hasSystemAudio,
    error,
    audioBlob,
    localPath,
    audioLevel,
    analyserNode: null,
    isSupported: true,
    engineReady,
    platformInfo,
    capabilities,
    hasRecoverableSession: recoverableSessionInfo !== null,
    recoverableSessionInfo,
    startRecording,
    pauseRecording,
    resumeRecording,
    stopRecording,
    clearRecording,
    recoverSession,
    dismissRecovery,
    stopPreviousRecording,
    openAppSettings,
    checkMicrophonePermission,
  };
}

export type UseRecordingReturn = ReturnType<typeof useRecording>;
