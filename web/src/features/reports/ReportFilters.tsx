// The choices above a report: a time range (with dates for a custom one)
// and a project.
import { TIME_RANGE_KINDS, TIME_RANGE_LABELS, type ReportProject, type TimeRange, type TimeRangeKind } from './types';

const SELECT = 'rounded-md border border-border bg-background px-2 py-1 text-sm';

export function TimeRangePicker({ value, onChange }: { value: TimeRange; onChange: (next: TimeRange) => void }) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <label className="text-sm">
        Time range{' '}
        <select
          className={SELECT}
          value={value.kind}
          onChange={(e) => onChange({ ...value, kind: e.target.value as TimeRangeKind })}
        >
          {TIME_RANGE_KINDS.map((kind) => (
            <option key={kind} value={kind}>
              {TIME_RANGE_LABELS[kind]}
            </option>
          ))}
        </select>
      </label>
      {value.kind === 'custom' && (
        <>
          <label className="text-sm">
            From{' '}
            <input
              type="date"
              className={SELECT}
              value={value.from ?? ''}
              onChange={(e) => onChange({ ...value, from: e.target.value || null })}
            />
          </label>
          <label className="text-sm">
            To{' '}
            <input
              type="date"
              className={SELECT}
              value={value.to ?? ''}
              onChange={(e) => onChange({ ...value, to: e.target.value || null })}
            />
          </label>
        </>
      )}
    </div>
  );
}

export function ProjectPicker({
  projects,
  value,
  onChange,
}: {
  projects: ReportProject[];
  value: string | null;
  onChange: (next: string | null) => void;
}) {
  return (
    <label className="text-sm">
      Project{' '}
      <select className={SELECT} value={value ?? ''} onChange={(e) => onChange(e.target.value || null)}>
        <option value="">All projects</option>
        {projects.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}
