// Calendar dates ("YYYY-MM-DD") read as the local day they name. Parsing the
// text with the Date constructor would read it as UTC midnight and show the
// previous day west of Greenwich.
import { format } from 'date-fns';

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})/;

/** The local date at midnight of the calendar day the text starts with, or null. */
export function parseCalendarDate(text: string | null | undefined): Date | null {
  const match = CALENDAR_DATE.exec(text ?? '');
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

/** The calendar date in a date-fns pattern; the raw text (or '') when it does not parse. */
export function formatCalendarDate(text: string | null | undefined, pattern: string): string {
  const date = parseCalendarDate(text);
  return date ? format(date, pattern) : (text ?? '');
}

export const DOCUMENT_DATE = 'MMMM d, yyyy';
export const SHORT_DATE = 'MMM d, yyyy';
export const FILE_DATE = 'yyyy-MM-dd';
export const FOOTER_TIME = "MMMM d, yyyy 'at' h:mm a";
