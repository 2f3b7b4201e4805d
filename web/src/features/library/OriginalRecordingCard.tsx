// "Original recording" on the meeting page: play from this computer or from
// storage, show the file in its folder, and save a copy into Downloads.
import { useRef, useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { revealMeetingRecording } from '../../bridge';
import { desktopLibraryError } from './desktopLibrary';
import { deletedRecordingMessage } from './originalRecording';
import { useOriginalRecording, type RecordingMeeting } from './useOriginalRecording';

export const STILL_UPLOADING = 'The recording is still uploading. It will play here once the upload finishes.';
export const UPLOAD_STALLED = "The recording's upload hasn't finished. It will play here once it has been uploaded.";

const button = 'rounded-md border px-3 py-1 text-sm disabled:opacity-50';

/** Measures a file whose length the metadata does not give: seek past the end, then back. */
function measureDuration(audio: HTMLAudioElement) {
  if (Number.isFinite(audio.duration)) return;
  const onChange = () => {
    if (!Number.isFinite(audio.duration)) return;
    audio.removeEventListener('durationchange', onChange);
    audio.currentTime = 0;
  };
  audio.addEventListener('durationchange', onChange);
  audio.currentTime = Number.MAX_SAFE_INTEGER;
}

export function OriginalRecordingCard({ meeting, isDesktop }: { meeting: RecordingMeeting; isDesktop: boolean }) {
  const view = useOriginalRecording(meeting, { isDesktop });
  const [downloading, setDownloading] = useState(false);
  const player = useRef<HTMLAudioElement>(null);
  const kind = view.source?.kind;
  if (!view.source || kind === 'none') return null;

  const download = async () => {
    setDownloading(true);
    try {
      const where = await view.download();
      if (where === 'downloads') toast.success('Saved to your Downloads folder');
    } catch (error) {
      toast.error(
        typeof error === 'string'
          ? error
          : error instanceof Error && error.message
            ? error.message
            : getUserMessage(error),
      );
    } finally {
      setDownloading(false);
    }
  };

  let body;
  if (view.src) {
    body = (
      <audio
        ref={player}
        controls
        src={view.src}
        aria-label={`Original recording of ${meeting.title}`}
        onLoadedMetadata={() => player.current && measureDuration(player.current)}
        className="w-full"
      />
    );
  } else if (kind === 'local') {
    body = (
      <div className="space-y-1">
        <button type="button" className={button} disabled={view.isLoadingLocal} onClick={() => void view.loadLocal()}>
          Play from this computer
        </button>
        <p className="text-sm text-muted-foreground">Plays the copy saved on this computer, without downloading.</p>
      </div>
    );
  } else if (kind === 'uploading') {
    body = <p className="text-sm text-muted-foreground">{view.stalled ? UPLOAD_STALLED : STILL_UPLOADING}</p>;
  } else if (view.source.kind === 'deleted') {
    body = (
      <p className="text-sm text-muted-foreground">
        {deletedRecordingMessage(view.source.deletedAt, view.source.reason)}
      </p>
    );
  } else if (view.error) {
    body = <p className="text-sm text-destructive">{`The recording couldn't be loaded. ${view.error}`}</p>;
  } else body = null;

  return (
    <section
      aria-labelledby="original-recording-title"
      className="space-y-2 rounded-lg border p-4"
      data-testid="original-recording"
    >
      <h2 id="original-recording-title" className="font-semibold">
        Original recording
      </h2>
      {view.error && view.src === null && kind === 'local' && (
        <p className="text-sm text-destructive">{`The recording couldn't be loaded. ${view.error}`}</p>
      )}
      {body}
      {(kind === 'local' || kind === 'cloud') && (
        <div className="flex gap-2">
          <button type="button" className={button} disabled={downloading} onClick={() => void download()}>
            Download audio
          </button>
          {kind === 'local' && (
            <button
              type="button"
              className={button}
              onClick={() =>
                revealMeetingRecording(meeting.id).catch((e: unknown) => toast.error(desktopLibraryError(e)))
              }
            >
              Show in folder
            </button>
          )}
        </div>
      )}
    </section>
  );
}
