// The checklist before a recording, with the consent affirmation that every
// recording needs (it starts unticked each time).
import { useState } from 'react';

export const CONSENT_VERSION = '2026-07-01';

const ITEMS = [
  ['Use headphones (recommended)', 'Prevents echo and improves audio quality'],
  ['Mute notifications', 'Avoid distracting sounds in your recording'],
  ['Close unnecessary apps', 'Frees up system resources for better performance'],
] as const;

interface Props {
  onComplete: () => void;
  onSkip: () => void;
  disabled?: boolean;
}

export function PreRecordChecklist({ onComplete, onSkip, disabled = false }: Props) {
  const [ticked, setTicked] = useState<boolean[]>(() => ITEMS.map(() => false));
  const [consent, setConsent] = useState(false);
  const done = ticked.filter(Boolean).length + (consent ? 1 : 0);
  const progress = (done / (ITEMS.length + 1)) * 100;
  return (
    <section aria-label="Pre-recording Checklist" className="space-y-3 rounded-lg border border-border bg-card p-4">
      <h3 className="font-semibold">Pre-recording Checklist</h3>
      <p className="text-sm text-muted-foreground">
        Complete these steps for the best recording experience. Recorded on this device. When you create the meeting,
        the audio is sent for transcription and deleted from our storage after 30 days, or right after transcription if
        you choose that in your profile.
      </p>
      <div
        role="progressbar"
        aria-valuenow={Math.round(progress)}
        aria-valuemin={0}
        aria-valuemax={100}
        className="h-1.5 overflow-hidden rounded bg-muted"
      >
        <div className="h-full bg-primary" style={{ width: `${progress}%` }} />
      </div>
      {ITEMS.map(([label, hint], i) => (
        <label key={label} className="flex items-start gap-2 text-sm">
          <input
            type="checkbox"
            checked={ticked[i] ?? false}
            onChange={(e) => setTicked((t) => t.map((v, j) => (j === i ? e.target.checked : v)))}
          />
          <span>
            {label}
            <span className="block text-xs text-muted-foreground">{hint}</span>
          </span>
        </label>
      ))}
      <label className="flex items-start gap-2 text-sm">
        <input type="checkbox" checked={consent} onChange={(e) => setConsent(e.target.checked)} />
        <span>
          I have the right to record or process this
          <span className="block text-xs text-muted-foreground">
            I confirm I have the right to record and process this conversation and have obtained any consent required by
            law. Some regions require every participant to consent before recording.
          </span>
        </span>
      </label>
      <div className="flex gap-2">
        <button
          type="button"
          disabled={disabled || !consent}
          onClick={onComplete}
          className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground disabled:opacity-50"
        >
          Start Recording
        </button>
        <button
          type="button"
          disabled={!consent}
          onClick={onSkip}
          className="rounded-md border border-border px-3 py-1.5 text-sm disabled:opacity-50"
        >
          Skip optional steps
        </button>
      </div>
    </section>
  );
}
