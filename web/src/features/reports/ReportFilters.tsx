// The choices above a report: a time range (with dates for a custom one),
// a project, and for the owners' report an owner.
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

interface PickerProps {
  value: string | null;
  onChange: (next: string | null) => void;
}

/** One choice among `options`, or none ("All …"). */
function OptionPicker({
  label,
  allLabel,
  options,
  value,
  onChange,
}: PickerProps & { label: string; allLabel: string; options: { value: string; label: string }[] }) {
  return (
    <label className="text-sm">
      {label}{' '}
      <select className={SELECT} value={value ?? ''} onChange={(e) => onChange(e.target.value || null)}>
        <option value="">{allLabel}</option>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export function ProjectPicker({ projects, ...props }: PickerProps & { projects: ReportProject[] }) {
  const options = projects.map((p) => ({ value: p.id, label: p.name }));
  return <OptionPicker label="Project" allLabel="All projects" options={options} {...props} />;
}

export function OwnerPicker({ owners, ...props }: PickerProps & { owners: string[] }) {
  const options = owners.map((o) => ({ value: o, label: o }));
  return <OptionPicker label="Owner" allLabel="All owners" options={options} {...props} />;
}
