// Duration limits of one recording, the page's size estimate and the warning
// shown before a recording is stopped at its cap.
export const MAX_DURATION_MINS = 240;
/** The core's own maximum recording length (get_capabilities); the two must not differ. */
export const MAX_DURATION_SECONDS = MAX_DURATION_MINS * 60;
export const WARNING_LEAD_SECONDS = 300;
export const WARNING_DURATION_MINS = MAX_DURATION_MINS - WARNING_LEAD_SECONDS / 60;
export const KB_PER_SECOND = 16;
export const AUTO_SAVE_INTERVAL_MS = 60_000;

const usable = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The smallest usable cap among the platform's and the absolute ceiling. */
export function resolveEffectiveMaxDuration(platformCapSeconds: number | null | undefined): number | null {
  const caps = [platformCapSeconds, MAX_DURATION_SECONDS].filter(usable);
  return caps.length === 0 ? null : Math.min(...caps);
}

export const estimateFileSizeKB = (seconds: number) => Math.round(seconds * KB_PER_SECOND);

function limitName(maxSeconds: number): string {
  const minutes = Math.round(maxSeconds / 60);
  if (minutes < 60) return `${minutes}-minute`;
  return Number.isInteger(minutes / 60) ? `${minutes / 60}-hour` : `${minutes}-minute`;
}

export function getDurationWarning(durationSeconds: number, maxSeconds = MAX_DURATION_SECONDS): string | null {
  if (durationSeconds >= maxSeconds) return 'Maximum recording duration reached. Recording will stop automatically.';
  const remaining = maxSeconds - durationSeconds;
  if (remaining > WARNING_LEAD_SECONDS) return null;
  const minutes = Math.max(1, Math.ceil(remaining / 60));
  return `Recording will stop in about ${minutes} min — the ${limitName(maxSeconds)} limit for one meeting.`;
}

/** One readable line of limitation texts. */
export function limitationsText(limitations: readonly string[]): string {
  return limitations
    .map((t) => t.trim())
    .filter((t) => t.length > 0)
    .map((t) => (/[.!?]$/.test(t) ? t : `${t}.`))
    .join(' ');
}
