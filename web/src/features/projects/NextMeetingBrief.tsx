// The brief before the next meeting, read from the records without AI: the
// last meeting with its minutes' summary, agenda and decisions, the open
// action items (overdue first) and the open critical and high risks.
import { useQuery } from '@tanstack/react-query';
import { getMinutes, type ActionItemRow, type DecisionRow, type MeetingRow, type RiskRow } from '../../backend';
import { SummaryText } from '../meetings';
import { briefActionItems, briefDecisions, briefRisks } from './overview';

export function NextMeetingBrief(props: {
  lastMeeting: MeetingRow | null;
  decisions: (DecisionRow & { meeting_id: string })[];
  actionItems: ActionItemRow[];
  risks: RiskRow[];
}) {
  const { lastMeeting } = props;
  const minutes = useQuery({
    queryKey: ['meetings', lastMeeting?.id, 'minutes'],
    queryFn: () => getMinutes(lastMeeting!.id),
    enabled: lastMeeting !== null,
  });
  const items = briefActionItems(props.actionItems, new Date());
  const risks = briefRisks(props.risks);
  const decisions = lastMeeting ? briefDecisions(props.decisions, lastMeeting.id) : [];
  const summary = minutes.data?.summary?.trim();
  const agenda = minutes.data?.agenda ?? [];
  if (!lastMeeting && items.length === 0 && risks.length === 0) {
    return (
      <section className="rounded border p-4" aria-label="Before the next meeting">
        <h2 className="font-semibold">Before the next meeting</h2>
        <h3 className="mt-2 font-medium">Nothing to brief yet</h3>
        <p className="text-sm text-muted-foreground">
          After this project&apos;s first meeting, its open items show here before the next one.
        </p>
      </section>
    );
  }
  return (
    <section className="flex flex-col gap-3 rounded border p-4 text-sm" aria-label="Before the next meeting">
      <h2 className="font-semibold">Before the next meeting</h2>
      {lastMeeting && (
        <div>
          <p>
            Last meeting: <strong>{lastMeeting.title || 'Untitled meeting'}</strong>
          </p>
          {summary && <SummaryText text={summary} />}
          {agenda.length > 0 && (
            <>
              <h3 className="mt-2 font-medium">Agenda</h3>
              <ul className="list-disc pl-5">
                {agenda.map((line, i) => (
                  <li key={i}>{line}</li>
                ))}
              </ul>
            </>
          )}
          {decisions.length > 0 && (
            <>
              <h3 className="mt-2 font-medium">Decisions</h3>
              <ul className="list-disc pl-5" aria-label="Last meeting's decisions">
                {decisions.map((d, i) => (
                  <li key={i}>
                    {d.text}
                    {d.owner && ` · Owner: ${d.owner}`} ·{' '}
                    {d.approver ? `Approver: ${d.approver}` : 'No approver recorded'}
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}
      {items.length > 0 && (
        <div>
          <h3 className="font-medium">Open action items</h3>
          <ul className="list-disc pl-5" aria-label="Open action items">
            {items.map((i) => (
              <li key={i.id}>
                {i.task}
                {i.owner && ` · ${i.owner}`}
                {i.due_date && ` (due ${i.due_date.slice(0, 10)})`}
              </li>
            ))}
          </ul>
        </div>
      )}
      {risks.length > 0 && (
        <div>
          <h3 className="font-medium">Open risks</h3>
          <ul className="list-disc pl-5" aria-label="Open risks">
            {risks.map((r) => (
              <li key={r.id}>
                {r.severity === 'critical' ? 'Critical' : 'High'}: {r.description}
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
