// The meeting page over a mocked backend: attendees and agenda saved or kept
// on failure, an open edit guarding the window, a failed topic add, and the
// change history once the minutes are reviewed, and Mark as Reviewed saving
// the texts still being edited first.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { toast } from 'sonner';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as backend from '../../backend';
import type { MinutesRow } from '../../backend';
import { AuthValueProvider, authStateFor } from '../session';
import { MeetingScreen } from './MeetingScreen';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn() } }));
vi.mock('../../backend', async (load) => {
  const real = await load<typeof import('../../backend')>();
  return {
    ...real,
    getMeeting: vi.fn(),
    getTranscriptWithSegments: vi.fn(async () => ({ transcript: null, segments: [] })),
    getMinutesWithItems: vi.fn(),
    listSummaryVariants: vi.fn(async () => []),
    listMeetingHistory: vi.fn(async () => []),
    updateMinutes: vi.fn(async () => {}),
    insertItem: vi.fn(async () => {}),
    logCorrection: vi.fn(),
    saveTranscriptContent: vi.fn(async () => {}),
    updateMeeting: vi.fn(async () => {}),
    invokeEdgeFunction: vi.fn(async () => ({})),
    listMeetingSpeakers: vi.fn(async () => []),
    listProjectSpeakers: vi.fn(async () => []),
    renameSpeaker: vi.fn(async () => {}),
    noteProjectSpeaker: vi.fn(async () => {}),
    signedMeetingFileUrl: vi.fn(async () => 'http://127.0.0.1/x'),
  };
});

const none = { level: null, percentage: null };
const minutes = (over: Partial<MinutesRow> = {}): MinutesRow => ({
  id: 'mom-1',
  meeting_id: 'm1',
  summary: 'Summary text',
  attendees: ['Ana'],
  agenda: [],
  version: 1,
  is_reviewed: false,
  confidence: { summary: none, attendees: none, decisions: none, action_items: none, risks: none, discussions: none },
  recap_script: null,
  recap_audio_path: null,
  recap_status: null,
  recap_error: null,
  recap_duration_seconds: null,
  recap_word_count: null,
  recap_generated_at: null,
  ...over,
});

async function open(
  m: MinutesRow = minutes(),
  userId: string | null = 'u1',
  is_temporary = false,
  state: unknown = null,
) {
  vi.mocked(backend.getMeeting).mockResolvedValue({
    id: 'm1',
    project_id: 'p1',
    user_id: 'u1',
    title: 'Kick-off',
    meeting_date: '2026-03-02',
    meeting_type: null,
    source: 'transcript',
    status: 'draft',
    audio_url: null,
    sync_status: null,
    audio_deleted_at: null,
    audio_deleted_reason: null,
    processing_started_at: null,
    is_temporary,
    expires_at: is_temporary ? '2999-01-01T00:00:00Z' : null,
    recording_consent_acknowledged: false,
    recording_consent_acknowledged_at: null,
    recording_consent_version: null,
    created_at: '2026-03-02T09:00:00Z',
  });
  vi.mocked(backend.getMinutesWithItems).mockResolvedValue({
    minutes: m,
    items: { decisions: [], actionItems: [], risks: [], topics: [] },
  });
  render(
    <AuthValueProvider value={authStateFor({ user: userId ? { id: userId } : null })}>
      <MemoryRouter initialEntries={[{ pathname: '/projects/p1/meetings/m1', state }]}>
        <Routes>
          <Route path="/projects/:projectId/meetings/:meetingId" element={<MeetingScreen />} />
          <Route path="/projects/:projectId" element={<p>project page</p>} />
          <Route path="/auth" element={<p>sign-in page</p>} />
        </Routes>
      </MemoryRouter>
    </AuthValueProvider>,
  );
  if (userId !== 'u1') return null;
  return within(await screen.findByRole('region', { name: 'Attendees' }));
}

const leaveWindow = () => {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
};

beforeEach(() => vi.clearAllMocks());

describe('MeetingScreen minutes edits', () => {
  it('saves edited attendees as a list, guarding the window while the edit is open', async () => {
    const attendees = (await open())!;
    expect(screen.queryByRole('region', { name: 'Change History' })).toBeNull();
    expect(leaveWindow()).toBe(false);
    fireEvent.click(attendees.getByText('Edit'));
    fireEvent.change(attendees.getByLabelText('Attendees text'), { target: { value: 'Ana\n\n Bo ' } });
    expect(leaveWindow()).toBe(true);
    fireEvent.click(attendees.getByText('Save'));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Attendees saved'));
    expect(backend.updateMinutes).toHaveBeenCalledWith('mom-1', { attendees: ['Ana', 'Bo'] });
    expect(leaveWindow()).toBe(false);
  });

  it("reloads a meeting it has found to be the user's without waiting for the meeting's row first", async () => {
    const attendees = (await open())!;
    expect(backend.getMinutesWithItems).toHaveBeenCalledTimes(1);
    let answer = (_: Awaited<ReturnType<typeof backend.getMeeting>>) => {};
    const first = await vi.mocked(backend.getMeeting).mock.results[0]!.value;
    vi.mocked(backend.getMeeting).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    fireEvent.click(attendees.getByText('Edit'));
    fireEvent.click(attendees.getByText('Save'));
    await waitFor(() => expect(backend.getMeeting).toHaveBeenCalledTimes(2));
    expect(backend.getMinutesWithItems).toHaveBeenCalledTimes(2);
    expect(backend.getTranscriptWithSegments).toHaveBeenCalledTimes(2);
    answer(first);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Attendees saved'));
  });

  it.each([
    ['just created for this user: read alongside the meeting', { createdBy: 'u1' }, true],
    ['created for another user: read after the check', { createdBy: 'u2' }, false],
    ['reached any other way: read after the check', null, false],
  ])('a first load of a meeting %s', async (_name, state, alongside) => {
    let answer = () => {};
    const row = new Promise<void>((resolve) => (answer = resolve));
    vi.mocked(backend.getMeeting).mockImplementationOnce(async () => {
      await row;
      return vi.mocked(backend.getMeeting).getMockImplementation()!('m1');
    });
    const opened = open(minutes(), 'u1', false, state);
    await waitFor(() => expect(backend.getMeeting).toHaveBeenCalled());
    expect(vi.mocked(backend.getMinutesWithItems).mock.calls.length).toBe(alongside ? 1 : 0);
    answer();
    await opened;
    expect(backend.getMinutesWithItems).toHaveBeenCalledTimes(1);
  });

  it('keeps the agenda edit when saving fails, and refuses an over-long agenda before sending', async () => {
    await open();
    const agenda = within(screen.getByRole('region', { name: 'Agenda' }));
    expect(agenda.getByText('No agenda')).toBeTruthy();
    fireEvent.click(agenda.getByText('Edit'));
    fireEvent.change(agenda.getByLabelText('Agenda text'), { target: { value: 'x'.repeat(10_001) } });
    fireEvent.click(agenda.getByText('Save'));
    expect(toast.error).toHaveBeenCalledWith('Agenda is too long');
    expect(backend.updateMinutes).not.toHaveBeenCalled();

    vi.mocked(backend.updateMinutes).mockRejectedValueOnce(new Error('offline'));
    fireEvent.change(agenda.getByLabelText('Agenda text'), { target: { value: 'Budget' } });
    fireEvent.click(agenda.getByText('Save'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to save agenda. Please try again.'));
    expect((agenda.getByLabelText('Agenda text') as HTMLTextAreaElement).value).toBe('Budget');
  });

  it('says so when a topic cannot be added', async () => {
    await open();
    vi.mocked(backend.insertItem).mockRejectedValueOnce(new Error('offline'));
    fireEvent.change(screen.getByLabelText('New topic'), { target: { value: 'Pricing' } });
    fireEvent.click(screen.getByText('Add topic'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to add topic'));
    expect(backend.insertItem).toHaveBeenCalledWith('discussion_topics', {
      mom_id: 'mom-1',
      topic: 'Pricing',
      summary: null,
      outcome: 'open',
    });
    expect(backend.logCorrection).not.toHaveBeenCalled();
  });

  it('shows the change history only once the minutes are reviewed, and no edits', async () => {
    vi.mocked(backend.listMeetingHistory).mockResolvedValue([
      {
        id: 'h1',
        item_id: 'd1',
        item_type: 'decision',
        meeting_id: 'm1',
        field_name: 'text',
        old_value: 'June',
        new_value: 'July',
        changed_by: 'u1',
        changed_by_email: 'ana@example.com',
        changed_at: '2026-03-02T10:00:00Z',
      },
    ]);
    const attendees = (await open(minutes({ is_reviewed: true })))!;
    expect(attendees.queryByText('Edit')).toBeNull();
    const row = await screen.findByTestId('history-row');
    expect(row.textContent).toContain('Decision · text: June → July');
    expect(backend.listMeetingHistory).toHaveBeenCalledWith('m1');
  });

  it('Mark as Reviewed saves the transcript and summary still being edited, then raises the version', async () => {
    vi.mocked(backend.getTranscriptWithSegments).mockResolvedValue({
      transcript: {
        id: 'tx-1',
        meeting_id: 'm1',
        content: 'Original words',
        edited: false,
        edited_at: null,
        has_segments: false,
      },
      segments: [],
    });
    await open();
    const transcript = within(screen.getByRole('region', { name: 'Transcript' }));
    fireEvent.click(transcript.getByText('Edit'));
    fireEvent.change(transcript.getByLabelText('Transcript text'), { target: { value: 'Edited words' } });
    const summary = within(screen.getByRole('region', { name: 'Summary' }));
    fireEvent.click(summary.getByText('Edit'));
    fireEvent.change(summary.getByLabelText('Summary text'), { target: { value: 'Edited summary' } });
    fireEvent.click(
      within(screen.getByRole('region', { name: 'Review' })).getByRole('button', { name: 'Mark as Reviewed' }),
    );
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('MOM confirmed and finalized!'));
    expect(backend.saveTranscriptContent).toHaveBeenCalledWith('tx-1', 'Edited words');
    expect(backend.updateMinutes).toHaveBeenNthCalledWith(1, 'mom-1', { summary: 'Edited summary' });
    expect(backend.updateMinutes).toHaveBeenNthCalledWith(2, 'mom-1', { is_reviewed: true, version: 2 });
    expect(vi.mocked(backend.saveTranscriptContent).mock.invocationCallOrder[0]).toBeLessThan(
      vi.mocked(backend.updateMinutes).mock.invocationCallOrder[1]!,
    );
    expect(backend.updateMeeting).toHaveBeenCalledWith('m1', { status: 'confirmed' });
  });

  it.each([
    [
      "another user's meeting",
      'u2',
      'project page',
      'Access denied',
      'resource_ownership_denied',
      'ownership_mismatch',
    ],
    [
      'no signed-in user',
      null,
      'sign-in page',
      'Authentication required',
      'unauthenticated_access',
      'unauthenticated_user',
    ],
  ])('refuses %s, reports the attempt and leaves', async (_name, userId, page, title, access_type, reason) => {
    await open(minutes(), userId);
    expect(await screen.findByText(page)).toBeTruthy();
    expect(toast.error).toHaveBeenCalledWith(title, expect.anything());
    expect(backend.invokeEdgeFunction).toHaveBeenCalledWith('log-access-attempt', {
      attempted_path: expect.any(String),
      access_type,
      resource_type: 'meeting',
      resource_id: 'm1',
      resource_owner_id: 'u1',
      reason,
    });
    expect(backend.getMinutesWithItems).not.toHaveBeenCalled();
    expect(backend.getTranscriptWithSegments).not.toHaveBeenCalled();
  });

  it.each([
    ['a kept meeting adds the name to the project', false, true],
    ['a temporary meeting does not', true, false],
  ])('renaming a speaker offers the known names; %s', async (_name, temporary, noted) => {
    vi.mocked(backend.getTranscriptWithSegments).mockResolvedValue({
      transcript: {
        id: 'tx-1',
        meeting_id: 'm1',
        content: 'Hello there',
        edited: false,
        edited_at: null,
        has_segments: true,
      },
      segments: [
        {
          id: 'sg1',
          meeting_speaker_id: 'sp1',
          segment_text: 'Hello there',
          start_seconds: 0,
          end_seconds: 2,
          sequence_order: 1,
          word_count: 2,
        },
      ],
    });
    vi.mocked(backend.listMeetingSpeakers).mockResolvedValue([
      {
        id: 'sp1',
        speaker_label: 'Speaker 1',
        display_name: null,
        speaker_order: 0,
        color: null,
        speaking_time_seconds: 2,
        turn_count: 1,
        is_user_labeled: false,
      },
    ]);
    vi.mocked(backend.listProjectSpeakers).mockResolvedValue([
      { name: 'Ana Pérez', role: 'PM', meeting_count: 3 },
      { name: 'Bo', role: null, meeting_count: 1 },
    ]);
    await open(minutes(), 'u1', temporary);
    const transcript = within(screen.getByRole('region', { name: 'Transcript' }));
    fireEvent.click(await transcript.findByRole('button', { name: 'Speaker 1' }));
    const box = transcript.getByLabelText('Speaker name');
    const offered = document.getElementById(box.getAttribute('list') ?? '');
    expect([...(offered?.querySelectorAll('option') ?? [])].map((o) => o.value)).toEqual(['Ana Pérez', 'Bo']);
    fireEvent.change(box, { target: { value: 'Ana Pérez' } });
    fireEvent.submit(box);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Speaker renamed to Ana Pérez'));
    expect(backend.renameSpeaker).toHaveBeenCalledWith('sp1', 'Ana Pérez');
    if (noted) expect(backend.noteProjectSpeaker).toHaveBeenCalledWith('p1', 'Ana Pérez', null);
    else expect(backend.noteProjectSpeaker).not.toHaveBeenCalled();
    expect(backend.listProjectSpeakers).toHaveBeenCalledTimes(2);
  });

  it("heads each section with the model's confidence, the stored percentage replacing the level's default", async () => {
    await open(
      minutes({
        confidence: {
          summary: none,
          attendees: { level: 'low', percentage: null },
          decisions: { level: 'high', percentage: 92 },
          action_items: none,
          risks: { level: 'medium', percentage: null },
          discussions: none,
        },
      }),
    );
    const heading = (name: string) => within(screen.getByRole('region', { name })).getByRole('heading').textContent;
    expect(heading('Attendees')).toBe('AttendeesLow confidence (35%)');
    expect(heading('Decisions')).toBe('DecisionsHigh confidence (92%)');
    expect(heading('Risks & Concerns')).toBe('Risks & ConcernsMedium confidence (60%)');
    expect(heading('Action Items')).toBe('Action Items');
  });
});
