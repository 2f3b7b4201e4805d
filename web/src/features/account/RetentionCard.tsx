// "Keep uploaded recordings": how long the backend keeps uploaded
// recordings, the user's `audio_retention`.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { getProfile, getUserMessage, updateProfile, type AudioRetention } from '../../backend';

const OPTIONS: { value: AudioRetention; label: string; hint: string }[] = [
  {
    value: '30_days',
    label: 'Keep 30 days, then delete',
    hint: 'The recording is stored encrypted and deleted 30 days after the meeting is created.',
  },
  {
    value: 'delete_after_processing',
    label: 'Delete right after transcription',
    hint: 'The recording is not stored once it has been transcribed. Your transcript and minutes stay.',
  },
];

export function RetentionCard({ userId }: { userId: string }) {
  const queryClient = useQueryClient();
  const profile = useQuery({ queryKey: ['profile', userId], queryFn: () => getProfile(userId) });
  const current = profile.data?.audio_retention ?? '30_days';
  const choose = async (value: AudioRetention) => {
    try {
      const row = await updateProfile(userId, { audio_retention: value });
      if (!row) return void toast.error("Couldn't save your choice. Please try again.");
      queryClient.setQueryData(['profile', userId], row);
      toast.success(
        value === 'delete_after_processing'
          ? 'Recordings will be deleted right after transcription'
          : 'Recordings will be kept 30 days',
      );
    } catch (error) {
      toast.error(getUserMessage(error));
    }
  };
  return (
    <fieldset className="flex flex-col gap-2" aria-label="Keep uploaded recordings">
      <legend className="font-medium">Keep uploaded recordings</legend>
      <p className="text-sm text-muted-foreground">
        Transcripts and minutes are kept until you delete them, whichever you choose.
      </p>
      {OPTIONS.map((o) => (
        <label key={o.value} className="flex items-start gap-2 text-sm">
          <input
            type="radio"
            name="audio-retention"
            checked={current === o.value}
            disabled={profile.isLoading}
            onChange={() => void choose(o.value)}
          />
          <span>
            {o.label}
            <span className="block text-muted-foreground">{o.hint}</span>
          </span>
        </label>
      ))}
    </fieldset>
  );
}
