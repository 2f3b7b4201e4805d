// The New Meeting dialog of the project page with the live recorder in its
// "Record Live" mode: the recorder host guards every way out of the dialog
// while a capture runs, a finished recording goes into the dialog's form, and
// the form locks the recorder while it transcribes that recording.
// Picked audio files go to the page's own upload queue.
import { useRef, useState, type ComponentProps } from 'react';
import { NewMeetingDialog, type PageUploadQueue, type RecorderSlot } from '../../features/meetings';
import type { NewMeetingSlot } from '../../features/projects';
import { NewMeetingRecorder } from '../../features/recording';
import { getWebUploadQueue } from '../../features/uploads';

const pageQueue: PageUploadQueue = {
  enqueue: async (entry) => {
    await getWebUploadQueue().enqueue(entry);
  },
};

type RecorderHandlers = Parameters<RecorderSlot>[0];
type DialogExtras = Pick<ComponentProps<typeof NewMeetingDialog>, 'pageQueue'>;

export function NewMeetingWithRecorder(props: Parameters<NewMeetingSlot>[0] & DialogExtras) {
  // The panel is built by the recorder host, the handlers by the dialog's
  // form: the latest handlers the form handed over receive the panel's results.
  const handlers = useRef<RecorderHandlers | null>(null);
  // The form locks the recorder while it transcribes the recording.
  const [locked, setLocked] = useState(false);
  return (
    <NewMeetingRecorder
      open={props.open}
      onClose={() => props.onOpenChange(false)}
      projectId={props.project.id}
      panel={{
        onRecordingComplete: (blob, filePath, consentAcknowledged) =>
          handlers.current?.onRecordingComplete({ blob, filePath, consentAcknowledged }),
        onRecordingCleared: () => handlers.current?.onRecordingCleared(),
        disabled: locked,
      }}
      form={(parts) => (
        <NewMeetingDialog
          pageQueue={pageQueue}
          {...props}
          guardLeave={parts.requestSwitch}
          onRecorderLockChange={setLocked}
          recorder={(next) => {
            handlers.current = next;
            return parts.recorder;
          }}
        />
      )}
    />
  );
}

export const newMeetingWithRecorder: NewMeetingSlot = (props) => <NewMeetingWithRecorder {...props} />;
