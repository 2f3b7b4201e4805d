// The filter bar shared by the registers: search, meeting, owner, status (not
// for decisions), due date (action items), grouping by meeting, and the
// exports of what the filters show or of the whole register.
import { REGISTER_EXPORT_CHOICES, type RegisterExportChoice } from './registerExportChoices';
import type { DueFilter, FilterChoices, RegisterFilter, RegisterKind } from './registers';

const selectClass = 'rounded border bg-transparent px-2 py-1';

export function RegisterFilterBar(props: {
  kind: RegisterKind;
  filter: RegisterFilter;
  choices: FilterChoices;
  onChange: (filter: RegisterFilter) => void;
  onExport?: (choice: RegisterExportChoice) => void;
}) {
  const { filter, choices } = props;
  const set = (change: Partial<RegisterFilter>) => props.onChange({ ...filter, ...change });
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm" role="group" aria-label="Filters">
      <input
        aria-label="Search"
        placeholder="Search..."
        value={filter.search}
        onChange={(e) => set({ search: e.target.value })}
        className={selectClass}
      />
      <select
        aria-label="Filter by meeting"
        value={filter.meetingId ?? ''}
        onChange={(e) => set({ meetingId: e.target.value || null })}
        className={selectClass}
      >
        <option value="">All meetings</option>
        {choices.meetings.map((m) => (
          <option key={m.id} value={m.id}>
            {m.title}
          </option>
        ))}
      </select>
      <select
        aria-label="Filter by owner"
        value={filter.owner ?? ''}
        onChange={(e) => set({ owner: e.target.value || null })}
        className={selectClass}
      >
        <option value="">All owners</option>
        {choices.owners.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
      {choices.statuses.length > 0 && (
        <select
          aria-label="Filter by status"
          value={filter.status ?? ''}
          onChange={(e) => set({ status: e.target.value || null })}
          className={selectClass}
        >
          <option value="">All statuses</option>
          {choices.statuses.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      )}
      {props.kind === 'action_items' && (
        <select
          aria-label="Filter by due date"
          value={filter.due}
          onChange={(e) => set({ due: e.target.value as DueFilter })}
          className={selectClass}
        >
          <option value="all">Any due date</option>
          <option value="overdue">Overdue</option>
          <option value="this_week">This week</option>
          <option value="no_date">No date</option>
        </select>
      )}
      <label className="flex items-center gap-1">
        <input
          type="checkbox"
          checked={filter.groupByMeeting}
          onChange={(e) => set({ groupByMeeting: e.target.checked })}
        />
        Group by meeting
      </label>
      {props.onExport && (
        <select
          aria-label="Export"
          value=""
          onChange={(e) => {
            const choice = REGISTER_EXPORT_CHOICES.find((c) => c.id === e.target.value);
            if (choice) props.onExport?.(choice);
          }}
          className={selectClass}
        >
          <option value="">Export…</option>
          {REGISTER_EXPORT_CHOICES.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      )}
    </div>
  );
}
