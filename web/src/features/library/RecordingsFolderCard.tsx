// "Recordings on this computer" on the profile page (desktop only): where the
// folder is, what it holds, and how long this computer keeps recordings.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage, queryKeys } from '../../backend';
import {
  getLocalRetention,
  getRecordingsFolder,
  revealRecordingsFolder,
  setLocalRetention,
  type LocalRetention,
} from '../../bridge';
import { copyToClipboard } from '../exports';
import { desktopLibraryError, formatBytes } from './desktopLibrary';

export const RETENTION_CHOICES: ReadonlyArray<{ value: LocalRetention; label: string }> = [
  { value: 'keep_until_deleted', label: 'Keep until I delete them' },
  { value: 'days_30', label: 'Delete after 30 days' },
  { value: 'after_upload_and_transcription', label: 'Delete once uploaded and transcribed' },
];

export const savedRetentionText = (deleted: number) =>
  deleted > 0 ? `Saved. ${deleted} recording${deleted === 1 ? '' : 's'} removed.` : 'Saved.';

const deletedCount = (report: unknown) => {
  const n = (report as { deleted?: unknown } | null)?.deleted;
  return typeof n === 'number' ? n : 0;
};

export function RecordingsFolderCard() {
  const client = useQueryClient();
  const folder = useQuery({
    queryKey: queryKeys.desktop.recordingsFolder,
    queryFn: getRecordingsFolder,
    staleTime: 0,
    refetchOnMount: 'always',
  });
  const retention = useQuery({ queryKey: queryKeys.desktop.localRetention, queryFn: getLocalRetention });
  const [opening, setOpening] = useState(false);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);
  const change = useMutation({
    mutationFn: (value: LocalRetention) => setLocalRetention(value),
    onSuccess: (report, value) => {
      client.setQueryData(queryKeys.desktop.localRetention, value);
      void client.invalidateQueries({ queryKey: queryKeys.desktop.recordingsFolder });
      setNote({ text: savedRetentionText(deletedCount(report)), error: false });
    },
    onError: (error) => setNote({ text: desktopLibraryError(error), error: true }),
  });
  const shown = change.isPending ? change.variables : retention.data;

  const open = async () => {
    setOpening(true);
    try {
      await revealRecordingsFolder();
    } catch (error) {
      toast.error(desktopLibraryError(error));
    } finally {
      setOpening(false);
    }
  };

  return (
    <section
      aria-labelledby="recordings-folder-title"
      className="space-y-3 rounded-lg border p-4"
      data-testid="recordings-folder"
    >
      <h2 id="recordings-folder-title" className="font-semibold">
        Recordings on this computer
      </h2>
      <p className="text-sm text-muted-foreground">
        Your own copy of each recording, separate from the one uploaded for transcription. Nothing here is deleted until
        the upload has finished and the transcript is saved.
      </p>
      {folder.isError && (
        <p className="text-sm text-destructive">{`Couldn't read the recordings folder. ${desktopLibraryError(folder.error)}`}</p>
      )}
      {folder.data && (
        <div className="space-y-1 text-sm">
          <div className="flex items-center gap-2">
            <code data-testid="recordings-folder-path" className="break-all">
              {folder.data.path}
            </code>
            <button
              type="button"
              className="rounded-md border px-2 py-0.5 text-xs"
              onClick={() =>
                copyToClipboard(folder.data.path).then(
                  () => toast.success('Folder path copied'),
                  (e: unknown) => toast.error(getUserMessage(e)),
                )
              }
            >
              Copy folder path
            </button>
          </div>
          <p data-testid="recordings-folder-summary">
            {`${folder.data.count === 1 ? '1 recording' : `${folder.data.count} recordings`} · ${formatBytes(folder.data.totalBytes)}`}
          </p>
        </div>
      )}
      <button
        type="button"
        className="rounded-md border px-3 py-1 text-sm"
        disabled={opening}
        onClick={() => void open()}
      >
        Open folder
      </button>
      <fieldset className="space-y-1" disabled={shown === undefined || change.isPending}>
        <legend className="text-sm font-medium">Keep recordings on this computer</legend>
        {RETENTION_CHOICES.map((choice) => (
          <label key={choice.value} className="flex items-center gap-2 text-sm">
            <input
              type="radio"
              name="local-retention"
              value={choice.value}
              checked={shown === choice.value}
              onChange={() => {
                setNote(null);
                change.mutate(choice.value);
              }}
            />
            {choice.label}
          </label>
        ))}
      </fieldset>
      {note && (
        <p role="status" className={`text-sm ${note.error ? 'text-destructive' : 'text-muted-foreground'}`}>
          {note.text}
        </p>
      )}
    </section>
  );
}
