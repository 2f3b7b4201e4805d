// The full-screen cover over a recording page whose session ended: the
// recording keeps running until the user stops it here. Escape does not close it.
import { useEffect, useRef } from 'react';

export function SignedOutCover({ onStop }: { onStop: () => void }) {
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => button.current?.focus(), []);
  return (
    <div
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="signed-out-cover-title"
      aria-describedby="signed-out-cover-text"
      className="fixed inset-0 z-[2147483647] flex items-center justify-center bg-background/95 p-6"
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
        }
      }}
    >
      <div className="max-w-md rounded-lg border border-border bg-card p-6 text-card-foreground shadow-lg">
        <h2 id="signed-out-cover-title" className="text-lg font-semibold">
          You&apos;ve been signed out
        </h2>
        <p id="signed-out-cover-text" className="mt-2 text-sm text-muted-foreground">
          Your recording is still running. When the meeting ends, stop it here. It stays on this device, and after you
          sign in again you can recover it from New Meeting &gt; Record Live.
        </p>
        <button
          ref={button}
          type="button"
          onClick={onStop}
          className="mt-4 rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground"
        >
          Stop and save recording
        </button>
      </div>
    </div>
  );
}
