// Input limits of the meeting page, checked before anything is saved; each
// returns the error text to show, or null when the value may be saved.
export const LIMITS = {
  itemText: 500,
  owner: 200,
  mitigation: 500,
  transcript: 500_000,
  summary: 10_000,
  agenda: 10_000,
  attendee: 200,
  attendees: 100,
} as const;

export function itemTextError(value: string): string | null {
  const text = value.trim();
  if (!text) return 'This field is required';
  return text.length > LIMITS.itemText ? 'Must be less than 500 characters' : null;
}

export const ownerError = (value: string) => (value.length > LIMITS.owner ? 'Must be less than 200 characters' : null);
export const mitigationError = (value: string) =>
  value.length > LIMITS.mitigation ? 'Must be less than 500 characters' : null;

export function transcriptError(value: string): string | null {
  if (!value.trim()) return 'Transcript content is required';
  return value.length > LIMITS.transcript ? 'Transcript is too long' : null;
}

export const summaryError = (value: string) => (value.length > LIMITS.summary ? 'Summary is too long' : null);
export const agendaError = (value: string) => (value.length > LIMITS.agenda ? 'Agenda is too long' : null);

/** Attendees from one name per line (blank lines dropped), or the error. */
export function parseAttendees(text: string): { names: string[]; error: string | null } {
  const names = text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter(Boolean);
  const long = names.find((n) => n.length > LIMITS.attendee);
  if (long) return { names, error: `Attendee name too long: "${long.slice(0, 20)}..."` };
  if (names.length > LIMITS.attendees) return { names, error: 'Too many attendees (maximum 100)' };
  return { names, error: null };
}
