// The recorder's host in the New Meeting form. The form itself (its other
// input modes, the meeting it creates from the recording) belongs to the
// meetings screens: they pass their own `form` render function and receive the
// recorder element and the guarded ways out. The default form here is the
// smallest one that hosts Record Live.
import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { LiveRecordingPanel, type LiveRecordingPanelProps } from '../panel/LiveRecordingPanel';
import { RecordingCrashBoundary } from './RecordingCrashBoundary';
import { useRecorderHost } from './useRecorderHost';

export interface NewMeetingFormParts {
  recorder: ReactNode;
  /** Close button, click outside, Escape, Cancel: asks first while capturing. */
  requestClose: () => void;
  /** A switch to another input mode: asks first while capturing. */
  requestSwitch: (run: () => void) => void;
  captureActive: boolean;
}

interface Props {
  open: boolean;
  onClose: () => void;
  projectId?: string | null;
  panel?: Omit<LiveRecordingPanelProps, 'onCaptureActiveChange' | 'projectId'>;
  form?: (parts: NewMeetingFormParts) => ReactNode;
}

export function NewMeetingRecorder({ open, onClose, projectId = null, panel, form = DefaultNewMeetingForm }: Props) {
  const host = useRecorderHost(onClose);
  if (!open) return null;
  const recorder = (
    <RecordingCrashBoundary teardown={host.teardown}>
      <LiveRecordingPanel {...panel} projectId={projectId} onCaptureActiveChange={host.setCaptureActive} />
    </RecordingCrashBoundary>
  );
  return (
    <>
      {form({
        recorder,
        requestClose: host.requestClose,
        requestSwitch: host.requestSwitch,
        captureActive: host.captureActive,
      })}
      {host.question}
    </>
  );
}

export function DefaultNewMeetingForm({ recorder, requestClose }: NewMeetingFormParts) {
  return (
    <Dialog.Root open onOpenChange={(next) => !next && requestClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed left-1/2 top-1/2 z-40 max-h-[90vh] w-[min(40rem,95vw)] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-lg border border-border bg-background p-6 shadow-xl"
        >
          <div className="mb-4 flex items-center justify-between">
            <Dialog.Title className="text-xl font-semibold">New Meeting</Dialog.Title>
            <Dialog.Close aria-label="Close" className="rounded-md px-2 text-lg">
              ×
            </Dialog.Close>
          </div>
          <div role="tablist" className="mb-4 flex gap-1">
            <button
              type="button"
              role="tab"
              aria-selected="true"
              className="rounded-md bg-primary/15 px-3 py-1 text-sm"
            >
              Record Live
            </button>
          </div>
          {recorder}
          <div className="mt-4 flex justify-end">
            <button type="button" className="rounded-md border border-border px-4 py-2 text-sm" onClick={requestClose}>
              Cancel
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
