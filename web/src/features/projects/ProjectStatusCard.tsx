// The project's status from its context (written by the backend): the overall
// status with its explanation, the summary, the counts, when it was last
// synced, and the sync button.
import { formatDistanceToNow } from 'date-fns';
import type { ProjectContextRow } from '../../backend';
import { overallStatusLabel } from './overview';

const COUNTS: readonly (readonly [keyof ProjectContextRow, string])[] = [
  ['meeting_count', 'Meetings'],
  ['total_decisions', 'Decisions'],
  ['total_action_items', 'Action items'],
  ['total_risks', 'Risks'],
  ['open_action_items', 'Open action items'],
  ['overdue_action_items', 'Overdue action items'],
  ['blocked_action_items', 'Blocked action items'],
  ['high_severity_risks', 'High-severity risks'],
  ['delayed_milestones', 'Delayed milestones'],
];

export function ProjectStatusCard(props: { context: ProjectContextRow | null; onSync: () => void; syncing: boolean }) {
  const { context } = props;
  const synced = context?.last_synced_at ? Date.parse(context.last_synced_at) : NaN;
  const status = overallStatusLabel(context?.overall_status ?? null);
  return (
    <section className="rounded border p-4" aria-label="Project status">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">Project status</h2>
        <button className="rounded border px-2 py-1 text-sm" onClick={props.onSync} disabled={props.syncing}>
          Sync
        </button>
      </div>
      {context ? (
        <>
          {(status || context.status_explanation) && (
            <p className="mt-2 text-sm">
              {status && <strong data-testid="overall-status">{status}</strong>} {context.status_explanation ?? ''}
            </p>
          )}
          {context.summary && <p className="mt-2 whitespace-pre-wrap text-sm">{context.summary}</p>}
          <dl className="mt-2 grid grid-cols-2 gap-2 text-sm sm:grid-cols-3">
            {COUNTS.map(([key, label]) => (
              <div key={key} className="rounded border p-2">
                <dt className="text-xs text-muted-foreground">{label}</dt>
                <dd className="font-semibold">{context[key]}</dd>
              </div>
            ))}
          </dl>
          {!Number.isNaN(synced) && (
            <p className="mt-1 text-xs text-muted-foreground">
              Last updated {formatDistanceToNow(synced, { addSuffix: true })}
            </p>
          )}
        </>
      ) : (
        <>
          <h3 className="mt-2 font-medium">No Project Summary Yet</h3>
          <p className="text-sm text-muted-foreground">
            Confirm at least one meeting to generate an AI-powered project summary with key themes and stakeholders.
          </p>
        </>
      )}
    </section>
  );
}
