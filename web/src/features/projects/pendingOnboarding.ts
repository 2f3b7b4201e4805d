// The try-it result the public web site may leave in local storage for a new
// user ("pending_onboarding_mom"): read only when it is small, well formed and
// younger than 24 hours; anything else is removed unread.
export const PENDING_ONBOARDING_KEY = 'pending_onboarding_mom';
export const PENDING_ONBOARDING_MAX_CHARS = 1_000_000;
const VALID_MS = 24 * 3_600_000;

export interface PendingOnboarding {
  title: string;
  transcript: string;
  summary: string | null;
  savedAt: number;
}

export function parsePendingOnboarding(raw: string | null, now: number): PendingOnboarding | null {
  if (!raw || raw.length > PENDING_ONBOARDING_MAX_CHARS) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const savedAt =
    typeof v.savedAt === 'number' ? v.savedAt : typeof v.savedAt === 'string' ? Date.parse(v.savedAt) : NaN;
  if (!Number.isFinite(savedAt) || now - savedAt > VALID_MS || savedAt - now > 60_000) return null;
  if (typeof v.transcript !== 'string' || !v.transcript.trim()) return null;
  return {
    title: typeof v.title === 'string' && v.title.trim() ? v.title.trim().slice(0, 200) : 'My first meeting',
    transcript: v.transcript,
    summary: typeof v.summary === 'string' ? v.summary : null,
    savedAt,
  };
}

/** Reads and always removes the stored result. */
export function takePendingOnboarding(
  storage: Pick<Storage, 'getItem' | 'removeItem'>,
  now: number,
): PendingOnboarding | null {
  let raw: string | null = null;
  try {
    raw = storage.getItem(PENDING_ONBOARDING_KEY);
    storage.removeItem(PENDING_ONBOARDING_KEY);
  } catch {
    return null;
  }
  return parsePendingOnboarding(raw, now);
}
