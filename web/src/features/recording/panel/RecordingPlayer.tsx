// Plays a finished recording from memory.
import { useEffect, useState } from 'react';

export function RecordingPlayer({ blob }: { blob: Blob }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    const made = URL.createObjectURL(blob);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [blob]);
  return url ? <audio controls src={url} className="w-full" aria-label="Recorded audio" /> : null;
}
