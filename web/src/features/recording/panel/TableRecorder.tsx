// The table view: while a recording is live on a touch screen lying on its
// side, the whole screen becomes the recorder (status, a large timer, the
// meter and large Pause/Resume and Stop buttons). Stop asks first, and the
// question goes away by itself when it is not answered. The screen stays
// awake while the view shows and the recording runs. It is a dialog of its
// own (in a portal, above the New Meeting form), so the form underneath is
// out of reach while it shows; Escape leaves it like "Exit table view".
import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { AudioLevelMeter } from './AudioLevelMeter';
import { SectionBoundary } from './SectionBoundary';
import { useScreenWakeLock } from './useScreenWakeLock';

/** A touch screen on its side: the shape in which the table view takes over. */
export const TABLE_VIEW_QUERY = '(orientation: landscape) and (max-height: 700px) and (pointer: coarse)';
/** How long an unanswered stop question stays. */
export const STOP_QUESTION_LAPSE_MS = 5000;

export interface TableRecorderProps {
  open: boolean;
  onExit: () => void;
  paused: boolean;
  timerText: string;
  analyser?: AnalyserNode | null;
  level: number;
  onPause: () => void;
  onResume: () => void;
  onStop: () => void;
}

const big = 'min-w-[10rem] rounded-xl px-8 py-5 text-2xl font-semibold disabled:opacity-50';

export function TableRecorder(props: TableRecorderProps) {
  const { open, paused, timerText, level, onExit, onPause, onResume, onStop } = props;
  const [asking, setAsking] = useState(false);
  useScreenWakeLock(open && !paused);

  useEffect(() => {
    if (!asking) return;
    const lapse = setTimeout(() => setAsking(false), STOP_QUESTION_LAPSE_MS);
    return () => clearTimeout(lapse);
  }, [asking]);
  useEffect(() => {
    if (!open) setAsking(false);
  }, [open]);

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onExit()}>
      <Dialog.Portal>
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed inset-0 z-50 flex flex-col items-center justify-center gap-6 bg-background p-6 text-foreground"
        >
          <Dialog.Title
            className={`rounded-full px-4 py-1 text-lg font-semibold ${
              paused ? 'bg-warning text-warning-foreground' : 'animate-pulse bg-destructive text-destructive-foreground'
            }`}
          >
            {paused ? 'Paused' : 'Recording'}
          </Dialog.Title>
          <p className="font-mono text-7xl font-bold tabular-nums" data-testid="table-timer">
            {timerText}
          </p>
          <div className="w-full max-w-xl">
            {/* A failing meter must not take the recording's controls with it. */}
            <SectionBoundary fallback={null}>
              <AudioLevelMeter analyser={props.analyser ?? null} active={!paused} level={level} />
            </SectionBoundary>
          </div>
          {asking ? (
            <div role="alertdialog" aria-label="Stop the recording?" className="space-y-4 text-center">
              <p className="text-xl">Stop the recording? You&apos;ll review it before it is saved.</p>
              <div className="flex justify-center gap-4">
                <button type="button" className={`${big} border border-border`} onClick={() => setAsking(false)}>
                  Keep recording
                </button>
                <button
                  type="button"
                  className={`${big} bg-destructive text-destructive-foreground`}
                  onClick={() => {
                    setAsking(false);
                    onStop();
                  }}
                >
                  Stop recording
                </button>
              </div>
            </div>
          ) : (
            <div className="flex gap-4">
              <button type="button" className={`${big} border border-border`} onClick={paused ? onResume : onPause}>
                {paused ? 'Resume' : 'Pause'}
              </button>
              <button
                type="button"
                className={`${big} bg-destructive text-destructive-foreground`}
                onClick={() => setAsking(true)}
              >
                Stop
              </button>
            </div>
          )}
          <button type="button" className="text-sm underline" onClick={onExit}>
            Exit table view
          </button>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
