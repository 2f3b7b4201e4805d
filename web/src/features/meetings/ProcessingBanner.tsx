// Status banners of the meeting page: ready to generate, processing, and the
// stuck-generation reset (stale from 7 minutes, the reset dialog from 10).
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage, resetStuckMeeting, type MeetingRow } from '../../backend';
import { stuckState } from './generation';
import { PROCESSING_TICK_MS } from './meetingState';
import { ConfirmDialog } from '../../components/ConfirmDialog';

export function ProcessingBanner(props: {
  meeting: MeetingRow;
  hasMinutes: boolean;
  hasTranscript: boolean;
  onReset: () => Promise<void>;
}) {
  const [now, setNow] = useState(() => Date.now());
  const [dialogDismissed, setDialogDismissed] = useState(false);
  const processing = props.meeting.status === 'processing' && !!props.meeting.processing_started_at;
  useEffect(() => {
    if (!processing) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), PROCESSING_TICK_MS);
    return () => clearInterval(timer);
  }, [processing]);
  const stuck = stuckState(props.meeting.status, props.meeting.processing_started_at, now);
  const reset = async () => {
    try {
      await resetStuckMeeting(props.meeting.id);
      toast.success('Status reset', { description: 'You can now try generating again.' });
      await props.onReset();
    } catch (e) {
      toast.error(getUserMessage(e, "Couldn't reset yet. If it is still stuck in a few minutes, try again."));
    }
  };
  if (!props.hasMinutes && props.hasTranscript && !stuck) {
    return (
      <section className="rounded border p-3 text-sm">
        <strong>Ready to generate the meeting minutes</strong> Click the button below to use AI to extract decisions,
        action items, and risks from the transcript.
      </section>
    );
  }
  if (!stuck || props.hasMinutes) return null;
  return (
    <section className="rounded border p-3 text-sm" role="status">
      {stuck.stale ? (
        <>
          <strong>Generation may have failed</strong> Processing has exceeded 7 minutes ({stuck.elapsedText}). This may
          indicate a failure. Click &quot;Reset &amp; Retry&quot; to try again.{' '}
          <button className="rounded border px-2" onClick={() => void reset()}>
            Reset &amp; Retry
          </button>
        </>
      ) : (
        <>
          <strong>Processing for {stuck.elapsedText}...</strong> MoM generation is in progress. Please wait — a reset
          option appears if it takes too long.
        </>
      )}
      <ConfirmDialog
        open={stuck.offerAutoReset && !dialogDismissed}
        title="Auto-Reset Processing?"
        description="The MoM generation has been stuck for over 10 minutes. Would you like to automatically reset and try again?"
        cancelLabel="Keep Waiting"
        confirmLabel="Reset & Retry"
        onConfirm={() => void reset()}
        onOpenChange={(o) => !o && setDialogDismissed(true)}
      />
    </section>
  );
}
