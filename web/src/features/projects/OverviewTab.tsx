// The project's overview: the status card from the project context with its
// sync button, the brief before the next meeting, the metrics trends, the key
// stakeholders and active themes, and the milestone summary.
import type {
  ActionItemRow,
  DecisionRow,
  MeetingRow,
  MetricsSnapshotRow,
  MilestoneRow,
  ProjectContextRow,
  RiskRow,
} from '../../backend';
import { NextMeetingBrief } from './NextMeetingBrief';
import { metricsTrends, milestoneStats } from './overview';
import { ProjectStatusCard } from './ProjectStatusCard';

function NameList(props: { title: string; names: string[] }) {
  return (
    <div>
      <h3 className="font-medium">{props.title}</h3>
      {props.names.length ? (
        <ul className="mt-1 flex flex-wrap gap-1" aria-label={props.title}>
          {props.names.map((name) => (
            <li key={name} className="rounded bg-muted px-2 py-0.5 text-xs">
              {name}
            </li>
          ))}
        </ul>
      ) : (
        <p className="text-xs text-muted-foreground">None yet</p>
      )}
    </div>
  );
}

function MilestoneSummary({ milestones }: { milestones: MilestoneRow[] }) {
  const stats = milestoneStats(milestones, new Date());
  return (
    <section className="rounded border p-4 text-sm" aria-label="Milestones">
      <h2 className="font-semibold">Milestones</h2>
      {stats.total === 0 ? (
        <p className="text-muted-foreground">No milestones yet</p>
      ) : (
        <>
          <p data-testid="milestone-progress">
            {stats.completed}/{stats.total} completed ({stats.completionRate}%) · {stats.upcoming} upcoming ·{' '}
            {stats.atRisk} at risk · {stats.delayed} delayed
          </p>
          {stats.next && (
            <p>
              Next milestone: <strong>{stats.next.name}</strong>
              {stats.next.planned_date && ` (${stats.next.planned_date.slice(0, 10)})`}
            </p>
          )}
        </>
      )}
    </section>
  );
}

export function OverviewTab(props: {
  context: ProjectContextRow | null;
  lastMeeting: MeetingRow | null;
  decisions: (DecisionRow & { meeting_id: string })[];
  actionItems: ActionItemRow[];
  risks: RiskRow[];
  snapshots: MetricsSnapshotRow[];
  milestones: MilestoneRow[];
  onSync: () => void;
  syncing: boolean;
}) {
  const { trends } = metricsTrends(props.snapshots, new Date());
  return (
    <div className="flex flex-col gap-4">
      <ProjectStatusCard context={props.context} onSync={props.onSync} syncing={props.syncing} />
      <NextMeetingBrief
        lastMeeting={props.lastMeeting}
        decisions={props.decisions}
        actionItems={props.actionItems}
        risks={props.risks}
      />
      <section className="grid grid-cols-2 gap-2 text-sm sm:grid-cols-4" aria-label="Metrics">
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
              {unit} <span className={`text-xs ${t.good ? 'text-green-600' : ''}`}>{t.direction}</span>
            </div>
          </div>
        ))}
      </section>
      {props.context && (
        <section className="grid gap-3 rounded border p-4 text-sm sm:grid-cols-2" aria-label="Stakeholders and themes">
          <NameList title="Key stakeholders" names={props.context.key_stakeholders} />
          <NameList title="Active themes" names={props.context.active_themes} />
        </section>
      )}
      <MilestoneSummary milestones={props.milestones} />
    </div>
  );
}
