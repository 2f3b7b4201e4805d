// The offer of a recording that was kept for recovery.
import { formatDuration, formatFileSize } from '../../../lib/format';
import { KB_PER_SECOND } from '../limits';
import type { RecoveryInfo } from '../types';
import { savedAgo } from './texts';

interface Props {
  offer: RecoveryInfo;
  onRecover: () => void;
  onDismiss: () => void;
}

export function RecordingRecoveryDialog({ offer, onRecover, onDismiss }: Props) {
  return (
    <section aria-label="Unsaved Recording Found" className="rounded-lg border border-warning/60 bg-card p-4">
      <h3 className="font-semibold">Unsaved Recording Found</h3>
      <p className="mt-1 text-sm text-muted-foreground">A previous recording was interrupted and can be recovered.</p>
      <ul className="mt-2 space-y-0.5 text-sm">
        <li>Duration: {formatDuration(offer.duration)}</li>
        <li>Size: ~{formatFileSize(offer.duration * KB_PER_SECOND)}</li>
        <li>{offer.hasSystemAudio ? 'Mic + System Audio' : 'Microphone Only'}</li>
        <li>Saved {savedAgo(offer.savedAt, Date.now())}</li>
      </ul>
      <div className="mt-3 flex gap-2">
        <button
          type="button"
          className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
          onClick={onRecover}
        >
          Recover Recording
        </button>
        <button type="button" className="rounded-md border border-border px-3 py-1.5 text-sm" onClick={onDismiss}>
          Discard
        </button>
      </div>
    </section>
  );
}
