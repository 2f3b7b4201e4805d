// The project's meetings: title, date, type, status, what content it has and
// the temporary countdown; delete asks first and removes storage before the row.
import { format } from 'date-fns';
import { useState } from 'react';
import { Link } from 'react-router';
import type { MeetingRow } from '../../backend';
import { isTemporary, meetingStatusLabel, meetingTypeLabel, temporaryCountdown } from '../meetings';
import { parseLocalDate } from '../../lib/calendarDates';
import { ConfirmDialog } from '../../components/ConfirmDialog';

export function MeetingsTab(props: {
  projectId: string;
  meetings: MeetingRow[];
  selectedId: string | null;
  onAdd: () => void;
  onDelete: (meetingId: string) => void;
}) {
  const [deleting, setDeleting] = useState<string | null>(null);
  if (!props.meetings.length) {
    return (
      <section className="rounded border p-8 text-center">
        <h2 className="text-lg font-semibold">No meetings yet</h2>
        <p className="text-sm text-muted-foreground">
          Upload an audio file or paste a transcript to generate AI-powered meeting minutes.
        </p>
        <button className="mt-3 rounded bg-primary px-3 py-1.5 text-primary-foreground" onClick={props.onAdd}>
          Add Your First Meeting
        </button>
      </section>
    );
  }
  const now = Date.now();
  return (
    <>
      <ul className="flex flex-col gap-2">
        {props.meetings.map((m) => {
          const date = parseLocalDate(m.meeting_date);
          return (
            <li
              key={m.id}
              className={`flex items-center justify-between rounded border p-3 ${props.selectedId === m.id ? 'ring-2 ring-primary' : ''}`}
              data-testid="meeting-row"
            >
              <div className="flex flex-col">
                <Link to={`/projects/${props.projectId}/meetings/${m.id}`} className="font-medium hover:underline">
                  {m.title || 'Untitled meeting'}
                </Link>
                <span className="text-xs text-muted-foreground">
                  {date ? format(date, 'MMM d, yyyy') : ''} · {meetingTypeLabel(m.meeting_type)} ·{' '}
                  {meetingStatusLabel(m.status)}
                  {(m.source === 'audio' || m.source === 'both') && ' · Audio'}
                  {(m.source === 'transcript' || m.source === 'both') && ' · Transcript'}
                  {isTemporary(m) && ` · ${temporaryCountdown(m.expires_at, now)}`}
                </span>
              </div>
              <button className="rounded border px-2 py-1 text-sm" onClick={() => setDeleting(m.id)}>
                Delete
              </button>
            </li>
          );
        })}
      </ul>
      <ConfirmDialog
        open={deleting !== null}
        title="Delete Meeting"
        description="This will permanently delete this meeting along with its transcript, minutes, and all related data. This action cannot be undone."
        confirmLabel="Delete"
        onConfirm={() => deleting && props.onDelete(deleting)}
        onOpenChange={(open) => !open && setDeleting(null)}
      />
    </>
  );
}
