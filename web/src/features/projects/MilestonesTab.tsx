// The project's milestones: statistics, the Gantt chart, a list grouped by
// month of the planned day, and creating, editing (name, planned day, status)
// and deleting milestones.
import { useState } from 'react';
import type { MilestoneRow } from '../../backend';
import { GanttChart } from './GanttChart';
import { milestonesByMonth, milestoneStats } from './overview';

export function MilestonesTab(props: {
  milestones: MilestoneRow[];
  projectName: string;
  onSave: (values: Record<string, unknown> & { id?: string }) => Promise<void>;
  onDelete: (id: string) => Promise<void>;
}) {
  const [name, setName] = useState('');
  const [planned, setPlanned] = useState('');
  const stats = milestoneStats(props.milestones, new Date());
  return (
    <div className="flex flex-col gap-4">
      <dl className="grid grid-cols-3 gap-2 text-sm sm:grid-cols-7">
        {(
          [
            ['Total', stats.total],
            ['Completed', stats.completed],
            ['Pending', stats.pending],
            ['At risk', stats.atRisk],
            ['Delayed', stats.delayed],
            ['Upcoming', stats.upcoming],
            ['Completion', `${stats.completionRate}%`],
          ] as const
        ).map(([label, value]) => (
          <div key={label} className="rounded border p-2">
            <dt className="text-xs text-muted-foreground">{label}</dt>
            <dd className="font-semibold">{value}</dd>
          </div>
        ))}
      </dl>
      {stats.next && (
        <p className="text-sm">
          Next milestone: <strong>{stats.next.name}</strong> ({stats.next.planned_date})
        </p>
      )}
      <GanttChart milestones={props.milestones} projectName={props.projectName} />
      <form
        className="flex flex-wrap gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (!name.trim()) return;
          void props.onSave({ name: name.trim(), planned_date: planned || null }).then(() => {
            setName('');
            setPlanned('');
          });
        }}
      >
        <input
          aria-label="New milestone name"
          placeholder="Milestone name"
          value={name}
          onChange={(e) => setName(e.target.value)}
          className="rounded border bg-transparent px-2 py-1"
        />
        <input
          aria-label="New milestone planned date"
          type="date"
          value={planned}
          onChange={(e) => setPlanned(e.target.value)}
          className="rounded border bg-transparent px-2 py-1"
        />
        <button type="submit" className="rounded bg-primary px-3 py-1 text-primary-foreground">
          Add Milestone
        </button>
      </form>
      {milestonesByMonth(props.milestones).map((group) => (
        <section key={group.month}>
          <h3 className="font-medium">{group.month || 'No date'}</h3>
          <ul className="mt-1 flex flex-col gap-1">
            {group.items.map((m) => (
              <li key={m.id} className="flex items-center gap-2 rounded border p-2 text-sm">
                <input
                  aria-label="Milestone name"
                  defaultValue={m.name}
                  className="flex-1 rounded border bg-transparent px-1"
                  onBlur={(e) => {
                    const name = e.target.value.trim();
                    if (name && name !== m.name) void props.onSave({ id: m.id, name });
                    else e.target.value = m.name;
                  }}
                />
                <input
                  aria-label="Planned date"
                  type="date"
                  value={m.planned_date?.slice(0, 10) ?? ''}
                  onChange={(e) => void props.onSave({ id: m.id, planned_date: e.target.value || null })}
                  className="rounded border bg-transparent px-1"
                />
                <select
                  aria-label="Milestone status"
                  value={m.status}
                  onChange={(e) =>
                    void props.onSave({
                      id: m.id,
                      status: e.target.value,
                      completed_at: e.target.value === 'completed' ? new Date().toISOString() : null,
                    })
                  }
                  className="rounded border bg-transparent px-1"
                >
                  <option value="pending">Pending</option>
                  <option value="completed">Completed</option>
                  <option value="at_risk">At risk</option>
                  <option value="delayed">Delayed</option>
                </select>
                <button className="rounded border px-2" onClick={() => void props.onDelete(m.id)}>
                  Delete
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
