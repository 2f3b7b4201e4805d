// The minutes' attendees and agenda, edited one entry per line: what a saved
// text writes to the minutes row, or why it may not be saved, and the toasts.
import { agendaError, parseAttendees } from './limits';

export type MinutesList = 'attendees' | 'agenda';

export const LIST_TEXTS: Record<MinutesList, { saved: string; failed: string }> = {
  attendees: { saved: 'Attendees saved', failed: 'Failed to save attendees. Please try again.' },
  agenda: { saved: 'Agenda saved', failed: 'Failed to save agenda. Please try again.' },
};

const lines = (text: string) =>
  text
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter(Boolean);

/** The minutes columns to write for the edited text, or the error to show instead. */
export function listUpdate(list: MinutesList, text: string): { values: Record<string, string[]> } | { error: string } {
  if (list === 'attendees') {
    const { names, error } = parseAttendees(text);
    return error ? { error } : { values: { attendees: names } };
  }
  const error = agendaError(text);
  return error ? { error } : { values: { agenda: lines(text) } };
}
