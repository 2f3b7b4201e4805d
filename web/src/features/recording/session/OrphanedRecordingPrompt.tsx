// Once per page load in the desktop build: a recording the core still runs
// with no screen of this page owning it (the page was reloaded while
// recording) is offered to be stopped and saved, or discarded.
import { useEffect, useState } from 'react';
import { currentPlatform } from '../../platform';
import {
  discardOrphanedDesktopRecording,
  isDesktopRecordingOrphaned,
  stopDesktopRecordingForRecovery,
} from '../engine/owner';
import { ConfirmDialog } from './ConfirmDialog';
import { notice, reportRecordingFailure } from './reporting';

export function OrphanedRecordingPrompt() {
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (!currentPlatform().startsWith('desktop-')) return;
    let alive = true;
    void isDesktopRecordingOrphaned().then((orphaned) => alive && orphaned && setOpen(true));
    return () => {
      alive = false;
    };
  }, []);

  const end = async (phase: 'orphan-save' | 'orphan-discard') => {
    setOpen(false);
    try {
      if (phase === 'orphan-save') {
        await stopDesktopRecordingForRecovery();
        notice.success('Recording saved', 'Open New Meeting, then Record Live, to recover it.');
      } else {
        await discardOrphanedDesktopRecording();
        notice.success('Recording discarded');
      }
    } catch (e) {
      reportRecordingFailure(e, { phase });
      notice.error('Could not stop the recording', 'Close Quorvel completely and open it again.');
    }
  };

  return (
    <ConfirmDialog
      open={open}
      title="A recording is still running"
      text="Quorvel is still recording from a screen that was closed. Stop it and save the audio to recover later in New Meeting, Record Live, or discard it."
      keepLabel="Stop and save"
      actionLabel="Discard"
      onKeep={() => void end('orphan-save')}
      onAction={() => void end('orphan-discard')}
      onDismiss={() => setOpen(false)}
    />
  );
}
