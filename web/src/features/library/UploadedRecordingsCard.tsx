// "Keep uploaded recordings" on the profile page (every platform): how long
// the backend keeps a recording once it has been uploaded.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { queryKeys, userText, type AudioRetention } from '../../backend';
import { fetchAudioRetention, SAVE_REFUSED, saveAudioRetention } from './audioRetention';

export const AUDIO_RETENTION_CHOICES: ReadonlyArray<{ value: AudioRetention; label: string; text: string }> = [
  {
    value: '30_days',
    label: 'Keep 30 days, then delete',
    text: 'The recording is stored encrypted and deleted 30 days after the meeting is created.',
  },
  {
    value: 'delete_after_processing',
    label: 'Delete right after transcription',
    text: 'The recording is not stored once it has been transcribed. Your transcript and minutes stay.',
  },
];

export function UploadedRecordingsCard({ userId }: { userId: string }) {
  const client = useQueryClient();
  const key = queryKeys.profile.audioRetention(userId);
  const current = useQuery({ queryKey: key, queryFn: () => fetchAudioRetention(userId) });
  const [error, setError] = useState<string | null>(null);
  const change = useMutation({
    mutationFn: (value: AudioRetention) => saveAudioRetention(userId, value),
    onSuccess: (_r, value) => {
      client.setQueryData(key, value);
      setError(null);
      toast.success(
        value === 'delete_after_processing'
          ? 'Recordings will be deleted right after transcription'
          : 'Recordings will be kept 30 days',
      );
    },
    onError: (e) => setError(userText(e, SAVE_REFUSED)),
  });
  const shown = change.isPending ? change.variables : current.data;

  return (
    <section aria-labelledby="uploaded-recordings-title" className="space-y-3 rounded-lg border p-4">
      <h2 id="uploaded-recordings-title" className="font-semibold">
        Keep uploaded recordings
      </h2>
      <p className="text-sm text-muted-foreground">
        Transcripts and minutes are kept until you delete them, whichever you choose.
      </p>
      <fieldset className="space-y-2" disabled={shown === undefined || change.isPending}>
        {AUDIO_RETENTION_CHOICES.map((choice) => (
          <label key={choice.value} className="flex items-start gap-2 text-sm">
            <input
              type="radio"
              name="audio-retention"
              value={choice.value}
              checked={shown === choice.value}
              onChange={() => change.mutate(choice.value)}
            />
            <span>
              <span className="font-medium">{choice.label}</span>
              <span className="block text-muted-foreground">{choice.text}</span>
            </span>
          </label>
        ))}
      </fieldset>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
    </section>
  );
}
