// The new-meeting form's choice of where a recording is transcribed, with
// the on-device run's progress, cancel and the consent dialog. The form
// shows it instead of its plain cloud button when private mode is
// available; the cloud is reached from a private run only through consent.
import { useEffect, useRef } from 'react';
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import * as Progress from '@radix-ui/react-progress';
import { Loader2 } from 'lucide-react';
import { formatBytes, PRIVATE_MODE_COPY } from './copy';
import { isBusy, overallPercent, type FlowState } from './flow';
import type { PrivateTranscription } from './usePrivateTranscription';

const FORM = PRIVATE_MODE_COPY.form;
const BUTTON = 'rounded-md border border-border px-3 py-1.5 text-sm disabled:opacity-50';

interface Props {
  transcription: PrivateTranscription;
  recordingPath: string;
  onCloudTranscribe: () => void;
  cloudBusy: boolean;
}

export function statusLine(state: FlowState): string {
  const percent = overallPercent(state);
  switch (state.kind) {
    case 'downloading':
      return `${FORM.downloading} ${percent ?? 0}%`;
    case 'transcribing':
      return PRIVATE_MODE_COPY.stage[state.stage] + (percent === null ? '' : ` ${percent}%`);
    case 'cancelled':
      return FORM.cancelled;
    case 'failed':
      return `${FORM.failed} ${state.message}`;
    default:
      return '';
  }
}

export function PrivateTranscribePanel({ transcription: t, recordingPath, onCloudTranscribe, cloudBusy }: Props) {
  const { state } = t;
  const busy = isBusy(state) || cloudBusy;
  const percent = overallPercent(state);
  const line = statusLine(state);
  const mainButton = useRef<HTMLButtonElement>(null);
  const showChoice = ['idle', 'failed', 'cancelled', 'cloud_consent'].includes(state.kind);

  // Consent given: this is the one road from a private run to an upload.
  useEffect(() => {
    if (state.kind !== 'cloud') return;
    t.reset();
    t.setTarget('cloud');
    onCloudTranscribe();
  }, [state.kind, t, onCloudTranscribe]);

  return (
    <div className="space-y-3">
      <p aria-live="polite" className="text-sm">
        {line}
      </p>
      {showChoice && (
        <fieldset disabled={busy} className="space-y-2">
          <legend className="font-medium">{FORM.where}</legend>
          {(
            [
              ['on_device', FORM.onThisMac, FORM.onThisMacHelp],
              ['cloud', FORM.inCloud, FORM.inCloudHelp],
            ] as const
          ).map(([value, label, help]) => (
            <label key={value} className="flex items-start gap-2">
              <input
                type="radio"
                name="transcribe-target"
                value={value}
                checked={t.target === value}
                onChange={() => t.setTarget(value)}
              />
              <span>
                <span className="block">{label}</span>
                <span className="block text-sm text-muted-foreground">{help}</span>
              </span>
            </label>
          ))}
          {t.target === 'on_device' && (
            <label className="block text-sm">
              {FORM.speakers}{' '}
              <select
                value={t.speakers}
                onChange={(e) => t.setSpeakers(Number(e.target.value))}
                className="rounded-md border border-border bg-background px-2 py-1"
              >
                {Array.from({ length: 10 }, (_, i) => i + 1).map((n) => (
                  <option key={n} value={n}>
                    {n}
                  </option>
                ))}
              </select>
              <span className="block text-muted-foreground">{FORM.speakersHelp}</span>
            </label>
          )}
        </fieldset>
      )}
      {state.kind === 'needs_model' && (
        <div className="space-y-2">
          <p className="text-sm">{FORM.needsModels(formatBytes(t.modelsBytes))}</p>
          <div className="flex gap-2">
            <button type="button" className={BUTTON} onClick={() => void t.downloadAndStart(recordingPath)}>
              {FORM.downloadModels}
            </button>
            <button type="button" className={BUTTON} onClick={t.cancel}>
              {FORM.cancel}
            </button>
          </div>
        </div>
      )}
      {(state.kind === 'downloading' || state.kind === 'transcribing') && (
        <div className="space-y-2">
          <Progress.Root value={percent} className="h-2 overflow-hidden rounded bg-muted">
            <Progress.Indicator
              className={percent === null ? 'h-full w-1/3 animate-pulse bg-primary' : 'h-full bg-primary'}
              style={percent === null ? undefined : { width: `${percent}%` }}
            />
          </Progress.Root>
          <button type="button" className={BUTTON} aria-label={`${FORM.cancel}: ${line}`} onClick={t.cancel}>
            {FORM.cancel}
          </button>
        </div>
      )}
      {showChoice && (
        <div className="flex flex-wrap gap-2">
          <button
            ref={mainButton}
            type="button"
            disabled={busy}
            className="rounded-md bg-primary px-4 py-2 text-primary-foreground disabled:opacity-50"
            onClick={() => (t.target === 'cloud' ? onCloudTranscribe() : void t.start(recordingPath))}
          >
            {cloudBusy ? (
              <>
                <Loader2 aria-hidden className="mr-1 inline h-4 w-4 animate-spin" />
                Transcribing...
              </>
            ) : t.target === 'on_device' ? (
              state.kind === 'idle' ? (
                FORM.transcribe
              ) : (
                FORM.tryAgain
              )
            ) : (
              'Transcribe Recording'
            )}
          </button>
          {t.target === 'on_device' && (state.kind === 'failed' || state.kind === 'cancelled') && (
            <button type="button" className={BUTTON} onClick={t.askCloud}>
              {FORM.useCloud}
            </button>
          )}
        </div>
      )}
      <AlertDialog.Root open={state.kind === 'cloud_consent'} onOpenChange={(open) => !open && t.declineCloud()}>
        <AlertDialog.Portal>
          <AlertDialog.Overlay className="fixed inset-0 bg-black/50" />
          <AlertDialog.Content
            onCloseAutoFocus={(e) => {
              e.preventDefault();
              mainButton.current?.focus();
            }}
            className="fixed left-1/2 top-1/2 w-[min(28rem,92vw)] -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-lg bg-background p-6 shadow-lg"
          >
            <AlertDialog.Title className="text-lg font-semibold">{PRIVATE_MODE_COPY.consent.title}</AlertDialog.Title>
            <AlertDialog.Description className="text-sm">{PRIVATE_MODE_COPY.consent.body}</AlertDialog.Description>
            <div className="flex justify-end gap-2">
              <AlertDialog.Cancel className={BUTTON}>{PRIVATE_MODE_COPY.consent.decline}</AlertDialog.Cancel>
              <AlertDialog.Action
                className="rounded-md bg-primary px-4 py-2 text-primary-foreground"
                onClick={t.consentToCloud}
              >
                {PRIVATE_MODE_COPY.consent.confirm}
              </AlertDialog.Action>
            </div>
          </AlertDialog.Content>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </div>
  );
}
