// The preview beside the meetings list: the selected meeting's minutes
// summary, whether they were reviewed, and how many items came out of it.
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { getMinutes, getUserMessage, type MeetingRow } from '../../backend';
import { SummaryText } from '../meetings';
import type { ItemCounts } from './meetingPreview';

export function MeetingPreview(props: { projectId: string; meeting: MeetingRow | null; counts: ItemCounts }) {
  const minutes = useQuery({
    queryKey: ['meetings', props.meeting?.id, 'minutes'],
    queryFn: () => getMinutes(props.meeting!.id),
    enabled: props.meeting !== null,
  });
  if (!props.meeting) {
    return (
      <aside className="rounded border p-4 text-center" aria-label="Meeting preview">
        <h2 className="font-semibold">Pick a meeting</h2>
        <p className="text-sm text-muted-foreground">Its summary and what came out of it show here.</p>
      </aside>
    );
  }
  const m = minutes.data;
  return (
    <aside className="flex flex-col gap-2 rounded border p-4" aria-label="Meeting preview">
      <Link to={`/projects/${props.projectId}/meetings/${props.meeting.id}`} className="font-semibold hover:underline">
        {props.meeting.title || 'Untitled meeting'}
      </Link>
      {minutes.isError && <p role="alert">{getUserMessage(minutes.error)}</p>}
      {minutes.isSuccess && !m && (
        <>
          <h3 className="font-medium">No minutes yet</h3>
          <p className="text-sm text-muted-foreground">Open the meeting to add a transcript or generate its minutes.</p>
        </>
      )}
      {m && (
        <>
          <p className="text-xs">{m.is_reviewed ? 'Reviewed' : 'Not reviewed yet'}</p>
          {m.summary && <SummaryText text={m.summary} />}
          <ul className="text-sm">
            <li>{props.counts.decisions} decisions</li>
            <li>{props.counts.actionItems} action items</li>
            <li>{props.counts.risks} risks</li>
          </ul>
        </>
      )}
    </aside>
  );
}
