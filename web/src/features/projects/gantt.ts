// The milestones' timeline: each dated milestone as a bar ending on its actual
// (else planned) day and starting its estimated days earlier (a day when not
// estimated, or where the milestone it depends on ends), placed in percent of
// the span from the earliest start to the latest end, with today's line.
import { calendarDaysBetween, parseLocalDate } from '../../lib/calendarDates';
import type { MilestoneRow } from '../../backend';

export interface GanttBar {
  id: string;
  name: string;
  status: string;
  start: Date;
  end: Date;
  leftPercent: number;
  widthPercent: number;
}

export interface GanttLayout {
  bars: GanttBar[];
  from: Date;
  to: Date;
  /** Where today falls, or null outside the span. */
  todayPercent: number | null;
}

const addDays = (date: Date, days: number) => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);

export function ganttLayout(milestones: readonly MilestoneRow[], now: Date): GanttLayout | null {
  const ends = new Map<string, Date>();
  for (const m of milestones) {
    const end = parseLocalDate(m.actual_date ?? m.planned_date);
    if (end) ends.set(m.id, end);
  }
  const spans = milestones.flatMap((m) => {
    const end = ends.get(m.id);
    if (!end) return [];
    let start = addDays(end, -Math.max(1, Math.round(m.estimated_duration ?? 1)));
    if (m.estimated_duration === null) {
      const after = m.depends_on.map((id) => ends.get(id)).filter((d): d is Date => !!d && d < end);
      if (after.length) start = new Date(Math.max(...after.map((d) => d.getTime())));
    }
    return [{ m, start, end }];
  });
  if (spans.length === 0) return null;
  const from = new Date(Math.min(...spans.map((s) => s.start.getTime())));
  const to = new Date(Math.max(...spans.map((s) => s.end.getTime())));
  const total = Math.max(1, calendarDaysBetween(from, to));
  const at = (date: Date) => (calendarDaysBetween(from, date) / total) * 100;
  const today = at(now);
  return {
    bars: spans
      .sort((a, b) => a.start.getTime() - b.start.getTime() || a.end.getTime() - b.end.getTime())
      .map(({ m, start, end }) => ({
        id: m.id,
        name: m.name,
        status: m.status,
        start,
        end,
        leftPercent: at(start),
        widthPercent: Math.max(at(end) - at(start), 0.5),
      })),
    from,
    to,
    todayPercent: today >= 0 && today <= 100 ? today : null,
  };
}
