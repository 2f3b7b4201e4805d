// Calendar dates written "YYYY-MM-DD" (due days, planned days, snapshot days)
// are local dates: "today" is the user's own calendar day, never the UTC one.
const DAY_MS = 86_400_000;

/** Local midnight of a "YYYY-MM-DD" text (a timestamp's date part is used), or null. */
export function parseLocalDate(value: string | null | undefined): Date | null {
  const m = value ? /^(\d{4})-(\d{2})-(\d{2})/.exec(value) : null;
  if (!m) return null;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(date.getTime()) ? null : date;
}

export function startOfLocalDay(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/** "YYYY-MM-DD" of the local calendar day of `date`. */
export function localDateText(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Whole calendar days from `from` to `to` (both local midnights); daylight-saving days count as one. */
export function calendarDaysBetween(from: Date, to: Date): number {
  return Math.round((startOfLocalDay(to).getTime() - startOfLocalDay(from).getTime()) / DAY_MS);
}

/** Days a "YYYY-MM-DD" lies before today (negative when in the future), or null. */
export function daysPast(value: string | null | undefined, now: Date): number | null {
  const date = parseLocalDate(value);
  return date === null ? null : calendarDaysBetween(date, now);
}

export const isBeforeToday = (value: string | null | undefined, now: Date) => (daysPast(value, now) ?? 0) > 0;
