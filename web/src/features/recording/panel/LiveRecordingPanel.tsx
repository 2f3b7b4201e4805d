// The "Record Live" mode of the New Meeting form: checklist and consent, the
// choice of sources, the live timer and meter, the recovery offer, the
// finished recording with its player, and the error card with its actions.
// Rendered inside RecordingCrashBoundary, which hands the controller its
// teardown decision.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { formatDuration } from '../../../lib/format';
import type { RecordingErrorActionType, RecordingErrorCode } from '../errors';
import { isCaptureStatus, isLiveStatus, type RecordingEngine } from '../types';
import { useRecording } from '../session/useRecording';
import { ConfirmDialog } from '../session/ConfirmDialog';
import { AudioLevelMeter } from './AudioLevelMeter';
import { PreRecordChecklist } from './PreRecordChecklist';
import { RecordingErrorDisplay } from './RecordingErrorDisplay';
import { RecordingIndicator } from './RecordingIndicator';
import { RecordingPlayer } from './RecordingPlayer';
import { RecordingRecoveryDialog } from './RecordingRecoveryDialog';
import { SectionBoundary } from './SectionBoundary';
import { SourceChoice, SOURCES, type SourceMode } from './SourceChoice';
import { TABLE_VIEW_QUERY, TableRecorder } from './TableRecorder';
import { useMediaQuery } from './useMediaQuery';

export interface LiveRecordingPanelProps {
  onRecordingComplete?: (audioBlob: Blob, localPath: string | null, consentAcknowledged: boolean) => void;
  onRecordingCleared?: () => void;
  /** The host's lock (a transcription is running). */
  disabled?: boolean;
  projectId?: string | null;
  onCaptureActiveChange?: (active: boolean) => void;
  /** The engine factory (tests hand in a fake). */
  createEngine?: () => Promise<RecordingEngine>;
}

const button = 'rounded-md px-4 py-2 text-sm font-medium disabled:opacity-50';

export function LiveRecordingPanel(props: LiveRecordingPanelProps) {
  const { disabled = false, projectId = null, onCaptureActiveChange } = props;
  const [sourceMode, setSourceMode] = useState<SourceMode>('both');
  const [showChecklist, setShowChecklist] = useState(true);
  const [lastErrorCode, setLastErrorCode] = useState<RecordingErrorCode | null>(null);
  const [showClearConfirm, setShowClearConfirm] = useState(false);
  const [tableExited, setTableExited] = useState(false);
  const consent = useRef(false);
  const rec = useRecording({
    projectId,
    defaultSources: SOURCES[sourceMode],
    onError: (e) => setLastErrorCode(e.code),
    ...(props.createEngine ? { createEngine: props.createEngine } : {}),
  });

  const systemSupported = rec.capabilities?.hasSystemAudio ?? true;
  const mode: SourceMode = systemSupported ? sourceMode : 'microphone';
  const sources = SOURCES[mode];
  const platform = rec.platformInfo?.platform ?? null;

  // Capture activity, reported on every change and as false on unmount.
  const captureActive = isCaptureStatus(rec.status);
  const reportActive = useRef(onCaptureActiveChange);
  reportActive.current = onCaptureActiveChange;
  useEffect(() => reportActive.current?.(captureActive), [captureActive]);
  useEffect(() => () => reportActive.current?.(false), []);

  // The table view takes over on a touch screen on its side; once left, it
  // stays away until the screen leaves that shape.
  const tableShape = useMediaQuery(TABLE_VIEW_QUERY);
  useEffect(() => {
    if (!tableShape) setTableExited(false);
  }, [tableShape]);
  const live = isLiveStatus(rec.status);

  // Every finished or recovered recording goes to the form, once.
  const handedOver = useRef<Blob | null>(null);
  const complete = useRef(props.onRecordingComplete);
  complete.current = props.onRecordingComplete;
  useEffect(() => {
    if (rec.status !== 'stopped' || !rec.audioBlob || handedOver.current === rec.audioBlob) return;
    handedOver.current = rec.audioBlob;
    complete.current?.(rec.audioBlob, rec.localPath, consent.current);
  }, [rec.status, rec.audioBlob, rec.localPath]);

  // Back from the settings page with access granted: the card clears itself.
  const { checkMicrophonePermission, clearRecording } = rec;
  useEffect(() => {
    if (lastErrorCode !== 'PERMISSION_DENIED_MICROPHONE') return;
    if (platform !== 'desktop-windows' && platform !== 'desktop-macos') return;
    const onFocus = () =>
      void checkMicrophonePermission().then((answer) => {
        if (answer !== 'granted') return;
        void clearRecording();
        setShowChecklist(true);
        setLastErrorCode(null);
      });
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [lastErrorCode, platform, checkMicrophonePermission, clearRecording]);

  const backToChecklist = () => {
    consent.current = false;
    void rec.clearRecording();
    setShowChecklist(true);
    setLastErrorCode(null);
  };

  const onErrorAction = (type: RecordingErrorActionType) => {
    if (type === 'RETRY') return backToChecklist();
    if (type === 'USE_MICROPHONE_ONLY') {
      setLastErrorCode(null);
      setSourceMode('microphone');
      return void rec.startRecording(['microphone']);
    }
    if (type === 'OPEN_SETTINGS') return void rec.openAppSettings();
    if (type === 'STOP_PREVIOUS_RECORDING') {
      return void rec.stopPreviousRecording().then((ok) => ok && setLastErrorCode(null));
    }
  };

  const start = () => {
    consent.current = true;
    setShowChecklist(false);
    void rec.startRecording(sources);
  };

  const statusLine =
    rec.status === 'recording'
      ? 'Recording in progress'
      : rec.status === 'paused'
        ? 'Recording paused'
        : rec.status === 'stopped'
          ? 'Recording stopped'
          : '';

  const badge = rec.platformInfo && (
    <span className="rounded-full border border-border px-2 py-0.5 text-xs">{rec.platformInfo.displayName}</span>
  );
  const showError = rec.status === 'error' || rec.error !== null;
  const idle = rec.status === 'idle' || rec.status === 'error';

  return (
    <div className="space-y-4" data-recording-status={rec.status}>
      <p role="status" aria-live="polite" className="sr-only">
        {statusLine}
      </p>

      {showError && (
        <RecordingErrorDisplay
          code={lastErrorCode ?? 'UNKNOWN'}
          message={rec.error}
          platform={platform}
          onAction={onErrorAction}
          onDismiss={backToChecklist}
        />
      )}

      {idle && rec.platformInfo && rec.capabilities && (
        <div className="space-y-2">
          {badge}
          {platform === 'desktop-windows' && (
            <div className="rounded-md border border-border p-3 text-sm">
              <p className="font-medium">Windows Recording</p>
              <ul className="list-disc pl-5 text-muted-foreground">
                <li>System audio is captured automatically via WASAPI loopback.</li>
                <li>Ensure your default audio output device is not muted.</li>
              </ul>
            </div>
          )}
        </div>
      )}

      {idle && rec.recoverableSessionInfo && (
        <RecordingRecoveryDialog
          offer={rec.recoverableSessionInfo}
          onRecover={() => {
            consent.current = false;
            void rec.recoverSession();
          }}
          onDismiss={() => void rec.dismissRecovery()}
        />
      )}

      {idle && !rec.recoverableSessionInfo && (
        <>
          <div className="rounded-md border border-border p-3 text-sm">
            <p className="font-medium">Your privacy, our priority</p>
            <ul className="list-disc pl-5 text-muted-foreground">
              <li>No bots join your meeting</li>
              <li>Audio captured locally on your device</li>
              <li>Uploaded only after you stop recording</li>
              <li>You stay in control at all times</li>
            </ul>
          </div>
          {systemSupported && <SourceChoice mode={mode} onChange={setSourceMode} disabled={disabled} />}
          {showChecklist ? (
            <PreRecordChecklist
              disabled={disabled}
              onComplete={start}
              onSkip={() => {
                consent.current = true;
                setShowChecklist(false);
              }}
            />
          ) : (
            <div className="space-y-2">
              <p className="text-sm">
                <span className="font-medium">Quick reminder:</span>{' '}
                {mode === 'microphone'
                  ? 'Only your microphone is recorded. Other participants are captured only if they can be heard in the room — switch to "Mic + System" to record the call itself.'
                  : 'System audio is captured automatically — there is nothing to share. Just make sure the meeting is playing through this computer.'}
              </p>
              <button
                type="button"
                disabled={disabled}
                onClick={start}
                className={`${button} bg-primary text-primary-foreground`}
              >
                Start Recording
              </button>
            </div>
          )}
        </>
      )}

      {rec.status === 'requesting_permission' && (
        <div className="text-sm">
          <p className="font-medium">Requesting permissions...</p>
          <p className="text-muted-foreground">
            {sources.includes('system')
              ? 'Please allow microphone and screen-recording access'
              : 'Please allow microphone access'}
          </p>
        </div>
      )}

      {live && (
        <div className="space-y-3">
          <SectionBoundary
            fallback={
              <p className="text-sm">Recording continues ({rec.durationFormatted}). The live display is unavailable.</p>
            }
          >
            <RecordingIndicator
              status={rec.status}
              platform={rec.platformInfo}
              capabilities={rec.capabilities}
              duration={rec.duration}
              hasSystemAudio={rec.hasSystemAudio}
              lastAutoSave={rec.lastAutoSave}
              durationWarning={rec.durationWarning}
              sources={sources}
            />
            <AudioLevelMeter active={rec.status === 'recording'} level={rec.audioLevel} />
          </SectionBoundary>
          <div className="flex gap-2">
            {rec.status === 'recording' ? (
              <button
                type="button"
                className={`${button} border border-border`}
                onClick={() => void rec.pauseRecording()}
              >
                Pause
              </button>
            ) : (
              <button
                type="button"
                className={`${button} border border-border`}
                onClick={() => void rec.resumeRecording()}
              >
                Resume
              </button>
            )}
            <button
              type="button"
              className={`${button} bg-destructive text-destructive-foreground`}
              onClick={() => void rec.stopRecording()}
            >
              Stop
            </button>
          </div>
        </div>
      )}

      {rec.status === 'stopped' && rec.audioBlob && (
        <FinishedRecording
          blob={rec.audioBlob}
          badge={badge}
          duration={rec.duration}
          systemMissing={sources.includes('system') && systemSupported && !rec.hasSystemAudio}
          onClear={() => setShowClearConfirm(true)}
        />
      )}

      <TableRecorder
        open={tableShape && live && !tableExited}
        onExit={() => setTableExited(true)}
        paused={rec.status === 'paused'}
        timerText={rec.durationFormatted}
        analyser={rec.analyserNode}
        level={rec.audioLevel}
        onPause={() => void rec.pauseRecording()}
        onResume={() => void rec.resumeRecording()}
        onStop={() => void rec.stopRecording()}
      />

      <ConfirmDialog
        open={showClearConfirm}
        title="Clear Recording?"
        text={`This will discard your current recording (${formatDuration(rec.duration)}). This action cannot be undone.`}
        keepLabel="Keep Recording"
        actionLabel="Discard & Re-record"
        onKeep={() => setShowClearConfirm(false)}
        onAction={() => {
          setShowClearConfirm(false);
          consent.current = false;
          handedOver.current = null;
          void rec.clearRecording();
          props.onRecordingCleared?.();
          setShowChecklist(true);
          setLastErrorCode(null);
        }}
      />
    </div>
  );
}

interface FinishedProps {
  blob: Blob;
  badge: ReactNode;
  duration: number;
  systemMissing: boolean;
  onClear: () => void;
}

function FinishedRecording({ blob, badge, duration, systemMissing, onClear }: FinishedProps) {
  return (
    <div className="space-y-2">
      {badge}
      <p className="text-sm">Duration: {formatDuration(duration)}</p>
      <RecordingPlayer blob={blob} />
      {systemMissing && (
        <p role="alert" className="text-sm text-warning">
          Only your microphone was captured — system / other-participant audio was not recorded. If you needed the full
          conversation, clear and re-record.
        </p>
      )}
      <p className="text-xs text-muted-foreground">Stored locally. Will be uploaded when you create the meeting.</p>
      <button type="button" className={`${button} border border-border`} onClick={onClear}>
        Clear &amp; Re-record
      </button>
    </div>
  );
}
