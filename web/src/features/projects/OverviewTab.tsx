// The project's overview: the status card from the project context with its
// sync button, the brief before the next meeting, and the metrics trends.
import { formatDistanceToNow } from 'date-fns';
import type { ActionItemRow, MetricsSnapshotRow, ProjectContextRow, RiskRow } from '../../backend';
import { briefActionItems, briefRisks, metricsTrends } from './overview';

export function OverviewTab(props: {
  context: ProjectContextRow | null;
  actionItems: ActionItemRow[];
  risks: RiskRow[];
  lastMeeting: { title: string; summary: string | null } | null;
  snapshots: MetricsSnapshotRow[];
  onSync: () => void;
  syncing: boolean;
}) {
  const now = new Date();
  const items = briefActionItems(props.actionItems, now);
  const risks = briefRisks(props.risks);
  const { trends } = metricsTrends(props.snapshots, now);
  const synced = props.context?.last_synced_at ? Date.parse(props.context.last_synced_at) : NaN;
  return (
    <div className="flex flex-col gap-4">
      <section className="rounded border p-4">
        <div className="flex items-center justify-between">
          <h2 className="font-semibold">Project status</h2>
          <button className="rounded border px-2 py-1 text-sm" onClick={props.onSync} disabled={props.syncing}>
            Sync
          </button>
        </div>
        {props.context ? (
          <>
            <p className="mt-2 text-sm">
              {props.context.overall_status ?? ''} {props.context.status_explanation ?? ''}
            </p>
            {props.context.summary && <p className="mt-2 whitespace-pre-wrap text-sm">{props.context.summary}</p>}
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
      <section className="rounded border p-4">
        <h2 className="font-semibold">Before the next meeting</h2>
        {!props.lastMeeting && items.length === 0 && risks.length === 0 ? (
          <>
            <h3 className="mt-2 font-medium">Nothing to brief yet</h3>
            <p className="text-sm text-muted-foreground">
              After this project&apos;s first meeting, its open items show here before the next one.
            </p>
          </>
        ) : (
          <>
            {props.lastMeeting && (
              <p className="mt-2 text-sm">
                Last meeting: <strong>{props.lastMeeting.title}</strong>
                {props.lastMeeting.summary && (
                  <span className="block whitespace-pre-wrap">{props.lastMeeting.summary}</span>
                )}
              </p>
            )}
            <ul className="mt-2 list-disc pl-5 text-sm">
              {items.map((i) => (
                <li key={i.id}>
                  {i.task}
                  {i.due_date && ` (due ${i.due_date})`}
                </li>
              ))}
            </ul>
            <ul className="mt-2 list-disc pl-5 text-sm">
              {risks.map((r) => (
                <li key={r.id}>
                  {r.severity}: {r.description}
                </li>
              ))}
            </ul>
          </>
        )}
      </section>
      <section className="grid grid-cols-2 gap-2 text-sm sm:grid-cols-4">
        {(
          [
            ['Completion', trends.completion_percentage, '%'],
            ['Avg. closure days', trends.avg_closure_days, ''],
            ['Open risks', trends.open_risks, ''],
            ['Decisions', trends.total_decisions, ''],
          ] as const
        ).map(([label, t, unit]) => (
          <div key={label} className="rounded border p-2">
            <div className="text-xs text-muted-foreground">{label}</div>
            <div className="font-semibold">
              {Math.round(t.value * 10) / 10}
              {unit} <span className="text-xs">{t.direction}</span>
            </div>
          </div>
        ))}
      </section>
    </div>
  );
}
