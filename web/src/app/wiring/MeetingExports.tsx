// The meeting page's export parts: the reviewed minutes' export menu, the
// transcript's download menu and, on the desktop, the minutes' note kept
// beside the recording after this page generated them. Each reads the loaded
// meeting the page hands to its slots.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { getProject, queryKeys, type SegmentRow, type SpeakerRow } from '../../backend';
import { hasDesktopShell } from '../../bridge';
import {
  MinutesExportMenu,
  TranscriptDownloadMenu,
  type MarkdownExportData,
  type TranscriptSegment,
} from '../../features/exports';
import { saveMinutesToRecordingsFolder, useAutoSaveMinutes } from '../../features/library';
import type { MeetingExportView } from '../../features/meetings';
import { useAuth } from '../../features/session';
import { buildSettings } from '../../lib/buildSettings';

/** The meeting's address in the web application. */
export const meetingUrl = (projectId: string, meetingId: string) =>
  `${buildSettings.webAppOrigin}/projects/${projectId}/meetings/${meetingId}`;

/** The minutes as the exports write them; null until the meeting has minutes. */
export function minutesExportData(view: MeetingExportView, projectName: string | null): MarkdownExportData | null {
  const { meeting, minutes, transcript, items } = view;
  if (!minutes) return null;
  return {
    meetingId: meeting.id,
    meetingTitle: meeting.title,
    meetingDate: meeting.meeting_date ?? '',
    projectName,
    meetingUrl: meetingUrl(meeting.project_id, meeting.id),
    summary: minutes.summary,
    attendees: minutes.attendees,
    agenda: minutes.agenda.join('\n'),
    transcript: transcript?.content ?? null,
    decisions: items.decisions,
    actionItems: items.actionItems,
    risks: items.risks,
    discussionTopics: items.topics,
  };
}

/** The project's name (for file names and the note's name), and whether the read is over. */
function useProjectName(projectId: string): { name: string | null; settled: boolean } {
  const { user } = useAuth();
  const query = useQuery({
    queryKey: queryKeys.projects.detail(projectId),
    queryFn: async () => {
      const row = await getProject(projectId);
      if (!row || row.user_id !== user?.id) throw new Error('Project not found or access denied');
      return row;
    },
    enabled: !!user,
    retry: false,
  });
  return { name: query.data?.name ?? null, settled: query.isFetched || !user };
}

/** The export data once the project's name is known (or could not be read). */
function useExportData(view: MeetingExportView): MarkdownExportData | null {
  const project = useProjectName(view.meeting.project_id);
  return useMemo(
    () => (project.settled ? minutesExportData(view, project.name) : null),
    [view, project.settled, project.name],
  );
}

export function MeetingMinutesExport({ view }: { view: MeetingExportView }) {
  const { isEmailVerified } = useAuth();
  const data = useExportData(view);
  if (!data) return null;
  return (
    <MinutesExportMenu
      data={data}
      emailVerified={isEmailVerified}
      onSaveToRecordingsFolder={() => void saveMinutesToRecordingsFolder(data)}
    />
  );
}

/**
 * The transcript's segments as the exports take them, each named by its
 * speaker's display name, else its label, else nothing; null without segments.
 */
export function transcriptExportSegments(
  speakers: readonly SpeakerRow[],
  segments: readonly SegmentRow[],
): TranscriptSegment[] | null {
  if (segments.length === 0) return null;
  const names = new Map(speakers.map((s) => [s.id, s.display_name?.trim() || s.speaker_label.trim() || null]));
  return segments.map((s) => ({
    text: s.segment_text,
    start: s.start_seconds,
    end: s.end_seconds,
    order: s.sequence_order,
    speaker: s.meeting_speaker_id ? (names.get(s.meeting_speaker_id) ?? null) : null,
  }));
}

export function MeetingTranscriptDownload({ view }: { view: MeetingExportView }) {
  const { meeting, transcript, segments, speakers } = view;
  const exported = useMemo(() => transcriptExportSegments(speakers, segments), [speakers, segments]);
  if (!transcript) return null;
  return (
    <TranscriptDownloadMenu
      meeting={{ title: meeting.title, date: meeting.meeting_date ?? '' }}
      transcript={{ content: transcript.content, edited: transcript.edited }}
      segments={exported}
    />
  );
}

/** Renders nothing: saves the minutes beside the recording once per generated version. */
export function MeetingMinutesNote({ view }: { view: MeetingExportView }) {
  const data = useExportData(view);
  useAutoSaveMinutes(view.justGenerated, data, hasDesktopShell());
  return null;
}
