// The live line of a recording: badge, timer, size estimate, source chips,
// the duration warning, the no-system-audio alert and the auto-save line.
import { useMemo } from 'react';
import { formatDuration, formatFileSize } from '../../../lib/format';
import { estimateFileSizeKB } from '../limits';
import type { AudioSource, PlatformInfo, RecordingCapabilities, RecordingStatus } from '../types';
import { autoSavedWhen } from './texts';

interface Props {
  status: RecordingStatus;
  platform: PlatformInfo | null;
  capabilities: RecordingCapabilities | null;
  duration: number;
  hasSystemAudio: boolean;
  lastAutoSave: Date | null;
  durationWarning: string | null;
  sources: readonly AudioSource[];
}

const chip = 'rounded-full border border-border px-2 py-0.5 text-xs';

export function RecordingIndicator(props: Props) {
  const { status, capabilities, duration, hasSystemAudio, lastAutoSave, durationWarning, sources } = props;
  const size = estimateFileSizeKB(duration);
  const mic = sources.includes('microphone');
  const system = sources.includes('system');
  const systemSupported = capabilities?.hasSystemAudio ?? false;
  const noSystemAudio = system && systemSupported && !hasSystemAudio && status === 'recording';
  // Computed when the auto-save time changes, not on every render.
  const savedWhen = useMemo(() => (lastAutoSave ? autoSavedWhen(lastAutoSave, Date.now()) : null), [lastAutoSave]);
  if (status !== 'recording' && status !== 'paused') return null;
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap items-center gap-2">
        {status === 'recording' ? (
          <span className="animate-pulse rounded-full bg-destructive px-2 py-0.5 text-xs font-semibold text-destructive-foreground">
            Recording
          </span>
        ) : (
          <span className="rounded-full bg-warning px-2 py-0.5 text-xs font-semibold text-warning-foreground">
            Paused
          </span>
        )}
        <span className="font-mono text-2xl tabular-nums" data-testid="recording-timer">
          {formatDuration(duration)}
        </span>
        {size > 0 && <span className="text-sm text-muted-foreground">(~{formatFileSize(size)})</span>}
      </div>
      <div className="flex flex-wrap gap-1">
        {mic && <span className={chip}>Microphone</span>}
        {system && systemSupported && hasSystemAudio && <span className={chip}>System Audio</span>}
        {noSystemAudio && <span className={chip}>No System Audio</span>}
        {mic && !system && <span className={chip}>Mic Only</span>}
      </div>
      {durationWarning && (
        <p role="status" className="text-sm text-warning">
          {durationWarning}
        </p>
      )}
      {noSystemAudio && (
        <p role="alert" className="text-sm text-warning">
          No system audio detected. Check that your audio device is not muted in Windows Sound settings.
        </p>
      )}
      {savedWhen && <p className="text-xs text-muted-foreground">Auto-saved {savedWhen}</p>}
      <p className="text-xs text-muted-foreground">Recording locally on your computer</p>
    </div>
  );
}
