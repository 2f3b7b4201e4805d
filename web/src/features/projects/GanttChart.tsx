// The milestones' Gantt chart: one bar per dated milestone coloured by
// status, today's line, and the picture saved as PNG or PDF.
import { format } from 'date-fns';
import { useRef } from 'react';
import type { MilestoneRow } from '../../backend';
import { exportTimelinePdf, exportTimelinePng } from '../exports';
import { runExport } from './exportNotice';
import { ganttLayout } from './gantt';

const BAR_COLOUR: Record<string, string> = {
  completed: 'bg-green-500',
  at_risk: 'bg-amber-500',
  delayed: 'bg-red-500',
};

export function GanttChart(props: { milestones: MilestoneRow[]; projectName: string }) {
  const chart = useRef<HTMLDivElement>(null);
  const layout = ganttLayout(props.milestones, new Date());
  if (!layout) return null;
  const save = (kind: 'png' | 'pdf') => {
    const element = chart.current;
    if (!element) return;
    void runExport(false, () =>
      kind === 'png' ? exportTimelinePng(element, props.projectName) : exportTimelinePdf(element, props.projectName),
    );
  };
  return (
    <section className="flex flex-col gap-2" aria-label="Gantt chart">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">Timeline</h2>
        <div className="flex gap-1">
          <button className="rounded border px-2 text-xs" onClick={() => save('png')}>
            Export as PNG
          </button>
          <button className="rounded border px-2 text-xs" onClick={() => save('pdf')}>
            Export as PDF
          </button>
        </div>
      </div>
      <div ref={chart} className="relative rounded border bg-background p-3">
        <div className="mb-1 flex justify-between text-xs text-muted-foreground">
          <span>{format(layout.from, 'MMM d, yyyy')}</span>
          <span>{format(layout.to, 'MMM d, yyyy')}</span>
        </div>
        <ul className="flex flex-col gap-1">
          {layout.bars.map((bar) => (
            <li key={bar.id} className="grid grid-cols-[10rem_1fr] items-center gap-2 text-xs" data-testid="gantt-bar">
              <span className="truncate" title={bar.name}>
                {bar.name}
              </span>
              <div className="relative h-4 rounded bg-muted">
                <div
                  className={`absolute h-4 rounded ${BAR_COLOUR[bar.status] ?? 'bg-blue-500'}`}
                  style={{ left: `${bar.leftPercent}%`, width: `${bar.widthPercent}%` }}
                  title={`${format(bar.start, 'MMM d')} – ${format(bar.end, 'MMM d, yyyy')}`}
                />
                {layout.todayPercent !== null && (
                  <div className="absolute h-4 w-px bg-foreground" style={{ left: `${layout.todayPercent}%` }} />
                )}
              </div>
            </li>
          ))}
        </ul>
      </div>
    </section>
  );
}
