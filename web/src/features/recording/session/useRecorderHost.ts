// What a form that hosts the recording panel needs: the stable teardown
// decision, the capture guard while a capture is active, and the question
// "Stop and discard this recording?" in front of every way out of the form.
import { createElement, useCallback, useEffect, useRef, useState } from 'react';
import { guardCapture } from '../captureGuard';
import { ConfirmDialog } from './ConfirmDialog';
import { newTeardown } from './teardown';

type PendingLeave = { kind: 'close' } | { kind: 'switch'; run: () => void } | { kind: 'leave'; proceed: () => void };

export function useRecorderHost(closeForm: () => void) {
  const teardown = useRef(newTeardown()).current;
  const [captureActive, setCaptureActive] = useState(false);
  const [pending, setPending] = useState<PendingLeave | null>(null);
  const closeRef = useRef(closeForm);
  closeRef.current = closeForm;

  useEffect(() => {
    if (!captureActive) return;
    return guardCapture((proceed) => setPending({ kind: 'leave', proceed }));
  }, [captureActive]);

  /** The form's close button, a click outside, Escape, Cancel. */
  const requestClose = useCallback(() => {
    if (captureActive) setPending({ kind: 'close' });
    else closeRef.current();
  }, [captureActive]);

  /** A switch to another input mode. */
  const requestSwitch = useCallback(
    (run: () => void) => {
      if (captureActive) setPending({ kind: 'switch', run });
      else run();
    },
    [captureActive],
  );

  const discard = () => {
    const leave = pending;
    // Set before anything unmounts the panel: its controller reads it at unmount.
    teardown.current = 'discard';
    setPending(null);
    if (!leave) return;
    if (leave.kind === 'switch') return leave.run();
    closeRef.current();
    if (leave.kind === 'leave') leave.proceed();
  };

  const question = createElement(ConfirmDialog, {
    open: pending !== null,
    title: 'Stop and discard this recording?',
    text: 'The recording in progress will be deleted. To keep it, choose Keep recording, then Stop.',
    keepLabel: 'Keep recording',
    actionLabel: 'Discard',
    onKeep: () => setPending(null),
    onAction: discard,
  });

  return { teardown, captureActive, setCaptureActive, requestClose, requestSwitch, question };
}
