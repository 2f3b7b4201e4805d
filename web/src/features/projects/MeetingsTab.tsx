// The project's meetings: title, date, type, status, what content it has and
// the temporary countdown; delete asks first and removes storage before the row.
// In a wide window a row selects the meeting into the preview beside the list;
// narrower, it opens the meeting.
import { format } from 'date-fns';
import { useState } from 'react';
import { Link, useNavigate } from 'react-router';
import type { MeetingRow } from '../../backend';
import { MeetingPreview } from './MeetingPreview';
import type { ItemCounts } from './meetingPreview';
import { useWideWindow } from './useWideWindow';
import { isTemporary, meetingStatusLabel, meetingTypeLabel, temporaryCountdown } from '../meetings';
import { parseLocalDate } from '../../lib/calendarDates';
import { ConfirmDialog } from '../../components/ConfirmDialog';

export function MeetingsTab(props: {
  projectId: string;
  meetings: MeetingRow[];
  selectedId: string | null;
  onAdd: () => void;
  onDelete: (meetingId: string) => void;
  countsFor: (meetingId: string) => ItemCounts;
}) {
  const [deleting, setDeleting] = useState<string | null>(null);
  const [picked, setPicked] = useState<string | null>(null);
  const wide = useWideWindow();
  const navigate = useNavigate();
  const selectedId = picked ?? props.selectedId;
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
  const open = (id: string) => {
    if (wide) setPicked(id);
    else void navigate(`/projects/${props.projectId}/meetings/${id}`);
  };
  const selected = props.meetings.find((m) => m.id === selectedId) ?? null;
  return (
    <div className={wide ? 'grid grid-cols-[minmax(0,3fr)_minmax(0,2fr)] gap-4' : ''}>
      <ul className="flex flex-col gap-2">
        {props.meetings.map((m) => {
          const date = parseLocalDate(m.meeting_date);
          return (
            <li
              key={m.id}
              className={`flex cursor-pointer items-center justify-between rounded border p-3 ${selectedId === m.id ? 'ring-2 ring-primary' : ''}`}
              data-testid="meeting-row"
              onClick={() => open(m.id)}
            >
              <div className="flex flex-col">
                <Link
                  to={`/projects/${props.projectId}/meetings/${m.id}`}
                  className="font-medium hover:underline"
                  onClick={(e) => e.stopPropagation()}
                >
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
              <button
                className="rounded border px-2 py-1 text-sm"
                onClick={(e) => {
                  e.stopPropagation();
                  setDeleting(m.id);
                }}
              >
                Delete
              </button>
            </li>
          );
        })}
      </ul>
      {wide && (
        <MeetingPreview projectId={props.projectId} meeting={selected} counts={props.countsFor(selected?.id ?? '')} />
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="Delete Meeting"
        description="This will permanently delete this meeting along with its transcript, minutes, and all related data. This action cannot be undone."
        confirmLabel="Delete"
        onConfirm={() => deleting && props.onDelete(deleting)}
        onOpenChange={(open) => !open && setDeleting(null)}
      />
    </div>
  );
}
