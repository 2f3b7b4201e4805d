// "Recordings on this computer" (desktop): the folder, how much it holds,
// and how long this computer keeps each recording.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import {
  getLocalRetention,
  getRecordingsFolder,
  revealRecordingsFolder,
  setLocalRetention,
  type LocalRetention,
} from '../../bridge';
import { getUserMessage } from '../../backend';

const CHOICES: { value: LocalRetention; label: string }[] = [
  { value: 'keep_until_deleted', label: 'Keep until I delete them' },
  { value: 'days_30', label: 'Delete after 30 days' },
  { value: 'after_upload_and_transcription', label: 'Delete once uploaded and transcribed' },
];

const libraryError = (error: unknown) =>
  typeof error === 'string' && error.trim()
    ? error
    : error instanceof Error && error.message.trim()
      ? error.message
      : getUserMessage(error);

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${units[unit]}`;
}

export function RecordingsFolderCard() {
  const queryClient = useQueryClient();
  const folder = useQuery({ queryKey: ['desktop', 'recordings-folder'], queryFn: getRecordingsFolder, staleTime: 0 });
  const retention = useQuery({ queryKey: ['desktop', 'local-retention'], queryFn: getLocalRetention });
  const [saving, setSaving] = useState<LocalRetention | null>(null);

  const change = async (value: LocalRetention) => {
    setSaving(value);
    try {
      const report = (await setLocalRetention(value)) as { deleted?: number } | null;
      queryClient.setQueryData(['desktop', 'local-retention'], value);
      await queryClient.invalidateQueries({ queryKey: ['desktop', 'recordings-folder'] });
      const n = report?.deleted ?? 0;
      toast.success(`Saved.${n > 0 ? ` ${n} recording${n === 1 ? '' : 's'} removed.` : ''}`);
    } catch (error) {
      toast.error(libraryError(error));
    } finally {
      setSaving(null);
    }
  };

  return (
    <section className="flex flex-col gap-2" aria-label="Recordings on this computer">
      <h3 className="font-medium">Recordings on this computer</h3>
      <p className="text-sm text-muted-foreground">
        Your own copy of each recording, separate from the one uploaded for transcription. Nothing here is deleted until
        the upload has finished and the transcript is saved.
      </p>
      {folder.isError ? (
        <p className="text-sm text-red-500">Couldn&apos;t read the recordings folder. {libraryError(folder.error)}</p>
      ) : folder.data ? (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <code className="break-all">{folder.data.path}</code>
          <button
            type="button"
            aria-label="Copy folder path"
            className="underline"
            onClick={() =>
              void navigator.clipboard.writeText(folder.data.path).then(
                () => toast.success('Folder path copied'),
                (e: unknown) => toast.error(getUserMessage(e)),
              )
            }
          >
            Copy
          </button>
          <span>
            {folder.data.count === 1 ? '1 recording' : `${folder.data.count} recordings`} ·{' '}
            {formatBytes(folder.data.totalBytes)}
          </span>
          <button
            type="button"
            className="underline"
            onClick={() => void revealRecordingsFolder().catch((e: unknown) => toast.error(libraryError(e)))}
          >
            Open folder
          </button>
        </div>
      ) : null}
      <label className="flex flex-col gap-1 text-sm">
        Keep recordings on this computer
        <select
          className="rounded-md border border-input bg-background px-2 py-1"
          value={saving ?? retention.data ?? ''}
          disabled={!retention.data || saving !== null}
          onChange={(e) => void change(e.target.value as LocalRetention)}
        >
          {!retention.data && <option value="" />}
          {CHOICES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
    </section>
  );
}
