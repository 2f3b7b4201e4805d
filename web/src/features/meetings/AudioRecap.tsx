// The audio recap under the summary: its player (through a signed address of
// the stored file) with length and word count, and the button that makes one.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { invokeEdgeFunction, signedMeetingFileUrl, type MinutesRow } from '../../backend';
import { recapFailureToast, requestAudioRecap } from './audioRecap';
import { formatTalkTime } from './speakerAnalytics';

export function AudioRecap({ minutes, onMade }: { minutes: MinutesRow; onMade: () => Promise<void> }) {
  const [url, setUrl] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const path = minutes.recap_audio_path;
  useEffect(() => {
    setUrl(null);
    if (!path) return;
    let live = true;
    signedMeetingFileUrl(path)
      .then((u) => live && setUrl(u))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [path, minutes.recap_generated_at]);

  const make = async () => {
    setBusy(true);
    try {
      await requestAudioRecap(minutes.id, (name, body) => invokeEdgeFunction(name, body));
      await onMade();
    } catch (e) {
      const { title, description } = recapFailureToast(e);
      toast.error(title, description ? { description } : undefined);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="mt-3 flex flex-col gap-1 border-t pt-2 text-sm" aria-label="Audio recap">
      <div className="flex items-center justify-between">
        <span className="font-medium">Audio recap</span>
        <button className="rounded border px-2" disabled={busy} onClick={() => void make()}>
          {busy ? 'Generating...' : path ? 'Regenerate recap' : 'Generate audio recap'}
        </button>
      </div>
      {path && url && <audio controls src={url} className="w-full" data-testid="recap-player" />}
      {path && (
        <span className="text-xs text-muted-foreground">
          {formatTalkTime(minutes.recap_duration_seconds ?? 0)} · {minutes.recap_word_count ?? 0} words
        </span>
      )}
    </div>
  );
}
