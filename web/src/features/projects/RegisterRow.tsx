// One item of a register with its inline edits: action items their status,
// owner and due date; decisions their owner and approver; risks their
// severity, owner and mitigation. Text fields save when they lose focus and
// only when changed; selects and dates save at once.
import { Link } from 'react-router';
import { OptionSelect } from '../../components/OptionSelect';
import { toast } from 'sonner';
import {
  ACTION_STATUS_OPTIONS,
  fieldError,
  RISK_SEVERITY_OPTIONS,
  type RegisterKind,
  type TextField,
} from './registers';

export interface RegisterItem {
  id: string;
  text: string;
  owner: string | null;
  status: string | null;
  due_date: string | null;
  /** Decisions only. */
  approver?: string | null;
  /** Risks only. */
  severity?: string | null;
  mitigation?: string | null;
  reviewed: boolean;
  meetingId: string;
  meetingTitle: string;
}

const fieldClass = 'rounded border bg-transparent px-1 py-0.5';

export function RegisterRow(props: {
  kind: RegisterKind;
  projectId: string;
  item: RegisterItem;
  selected: boolean;
  onSelect: (on: boolean) => void;
  onEdit: (values: Record<string, unknown>) => void;
  onHistory: () => void;
}) {
  const { item, kind } = props;
  const textInput = (field: TextField, label: string, value: string | null | undefined, width = 'w-32') => (
    <input
      aria-label={label}
      defaultValue={value ?? ''}
      placeholder={label}
      className={`${width} ${fieldClass}`}
      onBlur={(e) => {
        const next = e.target.value.trim();
        if (next === (value ?? '')) return;
        const error = fieldError(field, next);
        if (error) return void toast.error(error);
        props.onEdit({ [field]: next || null });
      }}
    />
  );
  return (
    <li className="flex flex-wrap items-center gap-2 rounded border p-2 text-sm" data-testid="register-item">
      <input
        type="checkbox"
        aria-label={`Select ${item.text}`}
        checked={props.selected}
        onChange={(e) => props.onSelect(e.target.checked)}
      />
      <span className="min-w-[12rem] flex-1">{item.text}</span>
      {kind === 'action_items' && (
        <OptionSelect
          label="Status"
          value={item.status ?? 'pending'}
          options={ACTION_STATUS_OPTIONS}
          onChange={(status) => props.onEdit({ status })}
        />
      )}
      {kind === 'risks' && (
        <OptionSelect
          label="Severity"
          value={item.severity ?? 'medium'}
          options={RISK_SEVERITY_OPTIONS}
          onChange={(severity) => props.onEdit({ severity })}
        />
      )}
      {textInput('owner', 'Owner', item.owner)}
      {kind === 'decisions' && textInput('approver', 'Approver', item.approver)}
      {kind === 'risks' && textInput('mitigation', 'Mitigation', item.mitigation, 'w-48')}
      {kind === 'action_items' && (
        <input
          type="date"
          aria-label="Due date"
          value={item.due_date?.slice(0, 10) ?? ''}
          onChange={(e) => props.onEdit({ due_date: e.target.value || null })}
          className={fieldClass}
        />
      )}
      <Link className="text-xs underline" to={`/projects/${props.projectId}/meetings/${item.meetingId}`}>
        {item.meetingTitle || 'Meeting'}
      </Link>
      <button className="text-xs underline" onClick={props.onHistory}>
        History
      </button>
    </li>
  );
}
