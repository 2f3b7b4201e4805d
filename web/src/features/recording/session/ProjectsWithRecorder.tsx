// Until the projects list lands, its placeholder carries the "New Meeting"
// entry that opens the recorder.
import { useState } from 'react';
import { PlaceholderScreen } from '../../../components/PlaceholderScreen';
import { NewMeetingRecorder } from './NewMeetingRecorder';

export function ProjectsWithRecorder() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <PlaceholderScreen name="Projects" />
      <div className="fixed bottom-6 left-1/2 -translate-x-1/2">
        <button
          type="button"
          className="rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground"
          onClick={() => setOpen(true)}
        >
          New Meeting
        </button>
      </div>
      <NewMeetingRecorder open={open} onClose={() => setOpen(false)} />
    </>
  );
}
