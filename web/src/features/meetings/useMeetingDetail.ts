// The meeting page's data and its minutes generation: reads the meeting (and
// checks it is the user's), then its transcript, minutes and items, speakers
// and segments; runs the generation, once automatically when asked for in the
// address.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import {
  getMeeting,
  getMinutesWithItems,
  getTranscriptWithSegments,
  getUserMessage,
  invokeEdgeFunction,
  listMeetingSpeakers,
  listProjectSpeakers,
  NO_MINUTES_ITEMS,
  type MeetingRow,
  type MinutesItems,
  type MinutesRow,
  type ProjectSpeakerRow,
  type SegmentRow,
  type SpeakerRow,
  type TranscriptRow,
} from '../../backend';
import { hasDesktopShell } from '../../bridge';
import { useAuth } from '../session';
import { getDesktopUploadQueue } from '../uploads';
import { autoGenerateOnce, generationErrorText, shouldAutoGenerate } from './generation';

export interface MeetingDetail {
  meeting: MeetingRow | null;
  transcript: TranscriptRow | null;
  minutes: MinutesRow | null;
  items: MinutesItems;
  speakers: SpeakerRow[];
  segments: SegmentRow[];
  /** The project's known speakers, offered when a speaker is renamed. */
  knownSpeakers: ProjectSpeakerRow[];
}

/**
 * The history state of the navigation to a meeting this page has just created
 * for `createdBy`: the meeting is that user's own, so its first load need not
 * wait for the ownership check before reading the rest.
 */
export interface CreatedMeetingState {
  createdBy: string;
}

const createdBy = (state: unknown): string | null =>
  typeof state === 'object' && state !== null && typeof (state as CreatedMeetingState).createdBy === 'string'
    ? (state as CreatedMeetingState).createdBy
    : null;

export function useMeetingDetail(projectId: string, meetingId: string) {
  const { user, session } = useAuth();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const [detail, setDetail] = useState<MeetingDetail>({
    meeting: null,
    transcript: null,
    minutes: null,
    items: NO_MINUTES_ITEMS,
    speakers: [],
    segments: [],
    knownSpeakers: [],
  });
  const [loading, setLoading] = useState(true);
  const [generating, setGenerating] = useState(false);
  // Set once this page generated minutes: the desktop then keeps their note beside the recording.
  const [justGenerated, setJustGenerated] = useState(false);
  const guard = useRef(false);

  // The meeting and user this page has already found to be the user's (or
  // has just created for them): a load then reads everything at once, the
  // meeting's row still checked before any of it is shown.
  const location = useLocation();
  const creator = createdBy(location.state);
  const owned = useRef<{ meetingId: string; userId: string; projectId: string } | null>(
    creator ? { meetingId, userId: creator, projectId } : null,
  );

  const fetchData = useCallback(async () => {
    const known = owned.current?.meetingId === meetingId && owned.current.userId === user?.id ? owned.current : null;
    // Speakers, segments and the project's known names fail quietly: the
    // plain transcript still shows.
    const readContent = (projectOfMeeting: string) =>
      Promise.all([
        getTranscriptWithSegments(meetingId),
        getMinutesWithItems(meetingId),
        listMeetingSpeakers(meetingId).catch(() => []),
        listProjectSpeakers(projectOfMeeting).catch(() => []),
      ]);
    const content = known ? readContent(known.projectId) : null;
    // Used only once the meeting is found the user's again; never left unhandled.
    content?.catch(() => {});
    let meeting: MeetingRow | null;
    try {
      meeting = await getMeeting(meetingId);
    } catch {
      meeting = null;
    }
    if (!meeting) {
      toast.error('Meeting not found');
      void navigate(`/projects/${projectId}`);
      return;
    }
    // Both refusals are reported without waiting for the answer.
    const refused = (access_type: string, reason: string) =>
      void invokeEdgeFunction('log-access-attempt', {
        attempted_path: window.location.pathname,
        access_type,
        resource_type: 'meeting',
        resource_id: meeting.id,
        resource_owner_id: meeting.user_id,
        reason,
      }).catch(() => {});
    if (!user) {
      refused('unauthenticated_access', 'unauthenticated_user');
      toast.error('Authentication required', { description: 'Please log in to access this content.' });
      void navigate('/auth');
      return;
    }
    if (meeting.user_id !== user.id) {
      owned.current = null;
      refused('resource_ownership_denied', 'ownership_mismatch');
      toast.error('Access denied', { description: 'You do not have permission to view this meeting.' });
      void navigate(`/projects/${projectId}`);
      return;
    }
    owned.current = { meetingId, userId: user.id, projectId: meeting.project_id };
    try {
      const [{ transcript, segments }, { minutes, items }, speakers, knownSpeakers] = await (content ??
        readContent(meeting.project_id));
      setDetail({ meeting, transcript, minutes, items, speakers, segments, knownSpeakers });
    } catch (e) {
      setDetail((d) => ({ ...d, meeting }));
      toast.error("Couldn't load the meeting", { description: getUserMessage(e) });
    } finally {
      setLoading(false);
    }
  }, [meetingId, projectId, user, navigate]);

  useEffect(() => {
    void fetchData();
  }, [fetchData]);

  const generateMom = useCallback(async () => {
    const { meeting, transcript } = detail;
    if (!meeting || !user) return;
    if (!transcript?.content.trim() && !meeting.audio_url) {
      toast.error('No content available', { description: 'Please add a transcript or audio file first.' });
      return;
    }
    setGenerating(true);
    try {
      if (!session?.accessToken) throw new Error('Please log in again to generate minutes');
      const answer = await invokeEdgeFunction<{ warnings?: unknown }>('generate-mom', {
        meetingId: meeting.id,
        transcript: transcript?.content ?? '',
        audioUrl: meeting.audio_url,
      });
      const warnings = Array.isArray(answer?.warnings) ? answer.warnings.filter((w) => typeof w === 'string') : [];
      if (warnings.length) toast.warning('Minutes generated with warnings', { description: warnings.join('. ') });
      else toast.success('Minutes generated successfully!');
      setJustGenerated(true);
    } catch (e) {
      const message = e instanceof Error ? e.message : null;
      toast.error('Error generating minutes', { description: generationErrorText(message, getUserMessage(e)) });
    } finally {
      setGenerating(false);
      await fetchData();
    }
  }, [detail, user, session, fetchData]);

  useEffect(() => {
    const state = {
      autoGenerateParam: params.get('autoGenerate') === 'true',
      loading,
      status: detail.meeting?.status ?? null,
      transcript: detail.transcript?.content ?? null,
      generating,
      guardSet: guard.current,
    };
    if (!shouldAutoGenerate(state) || !detail.meeting) return;
    guard.current = true;
    params.delete('autoGenerate');
    setParams(params, { replace: true });
    // The idempotency record lives with the core's upload queue.
    const core = hasDesktopShell() ? getDesktopUploadQueue() : null;
    void autoGenerateOnce(detail.meeting.id, core, generateMom).catch(() => {});
  }, [params, setParams, loading, detail, generating, generateMom]);

  return { ...detail, loading, generating, justGenerated, fetchData, generateMom, setDetail };
}
