// @vitest-environment node
// A meeting transcribed on this computer, created against one real stand-in
// with a fake desktop core: the transcript goes through the local-transcript
// save (stored with its segments, engine and locale, replacing nothing twice),
// a failed save shows the server's own text and Create again reuses the row;
// the save's failure texts come in their order, and someone else's meeting is
// refused.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  countTranscripts,
  createBackendClient,
  deleteMeetingRow,
  getMeeting,
  insertMeeting,
  listMeetingsByProject,
  LOCAL_TRANSCRIPT_SAVE_FAILED,
  saveLocalTranscript,
  updateMeeting,
  type LocalTranscriptSave,
  type MeetingValues,
} from '../../backend';
import type { LocalTranscript } from '../../bridge';
import { signedInDemoClient, startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { createMeeting, CreationError, creationFailureText, freshProgress, type CreationInput } from './createMeeting';
import type { PipelinePorts } from './pipelinePorts';

const SAVE_PATH = '/functions/v1/save-local-transcript';
let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  await standIn.control('POST', 'seed', {
    users: [{ id: 'other-user', email: 'other@quorvel.local' }],
    rows: {
      projects: [{ id: 'other-project', user_id: 'other-user', name: 'Theirs' }],
      meetings: [{ id: 'other-meeting', user_id: 'other-user', project_id: 'other-project', title: 'Theirs' }],
    },
  });
  db = await signedInDemoClient(standIn);
}, 120_000);

afterAll(async () => {
  await standIn?.close();
}, 60_000);

const fault = (answer: { status?: number; body?: unknown; drop?: boolean }) =>
  standIn.control('POST', 'fault', {
    method: 'POST',
    path: SAVE_PATH,
    headers: { 'content-type': 'application/json' },
    ...answer,
  });

const save = (meetingId: string): LocalTranscriptSave => ({
  meetingId,
  content: 'Hello.',
  segments: [],
  durationSeconds: 1,
  engine: 'on-device',
  locale: 'en-US',
});

/** The pipeline over the stand-in's tables and functions, with a desktop core that records its calls. */
function ports(registered: string[]): PipelinePorts {
  const refuse = () => Promise.reject(new Error('nothing is uploaded from a private run'));
  return {
    backend: {
      insertMeeting: (values) =>
        insertMeeting(values as unknown as MeetingValues & { project_id: string; user_id: string; id: string }, db),
      meetingExists: async (id) => (await getMeeting(id, db)) !== null,
      updateMeeting: (id, values) => updateMeeting(id, values as MeetingValues, db),
      markAudioUploading: refuse,
      deleteMeeting: (id) => deleteMeetingRow(id, db),
      readAudioRetention: async () => '30_days',
      insertTranscript: refuse,
      saveLocalTranscript: (s) => saveLocalTranscript(s, db),
      hasTranscript: async (id) => (await countTranscripts(id, db)) > 0,
    },
    core: {
      registerLocalRecording: async (meetingId, _u, _p, displayName) => {
        registered.push(meetingId);
        return `/rec/${displayName}.ogg`;
      },
      markLocalRecordingProcessed: refuse,
      getMeetingLocalRecording: async () => null,
      deleteRecordingFile: refuse,
    },
    recordingQueue: { enqueue: refuse },
    pageQueue: { enqueue: refuse },
    session: { accessToken: async () => null },
    reports: { report: () => {} },
    keeper: { keep: () => {}, release: () => {} },
    now: () => new Date(),
    newId: () => crypto.randomUUID(),
  };
}

describe('the local-transcript save over the stand-in', () => {
  it.each([
    ["the answer's error", { status: 200, body: { error: 'Transcript too long' } }, 'Transcript too long'],
    ["the failed body's error", { status: 500, body: { error: 'Saving is paused' } }, 'Saving is paused'],
    ['the transport message', { status: 500, body: { message: 'no error field' } }, /non-2xx/],
    ['the transport message of a dropped call', { drop: true }, /Failed to send/],
  ] as const)('a failure shows %s', async (_n, answer, text) => {
    await fault(answer);
    const error = await saveLocalTranscript(save('demo-meeting'), db).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toMatch(text);
  });

  it('falls back to its own text when a failure carries none', async () => {
    const silent = { functions: { invoke: async () => ({ data: null, error: {} }) } };
    await expect(saveLocalTranscript(save('m'), silent as never)).rejects.toThrow(LOCAL_TRANSCRIPT_SAVE_FAILED);
  });

  it("refuses someone else's meeting and stores nothing there", async () => {
    await expect(saveLocalTranscript(save('other-meeting'), db)).rejects.toThrow('Meeting not found');
    const rows = (await standIn.control('GET', 'rows/transcripts')) as { meeting_id: string }[];
    expect(rows.filter((r) => r.meeting_id === 'other-meeting')).toEqual([]);
  });

  it('creates the meeting after a failed save with one row and one transcript, segments and engine kept', async () => {
    const userId = (await db.auth.getUser()).data.user!.id;
    const transcript: LocalTranscript = {
      text: 'Ana: We ship on Friday.\nBen: Agreed.',
      segments: [
        { start: 0, end: 2, text: 'We ship on Friday.', speaker: 'Speaker 1' },
        { start: 2, end: 3, text: 'Agreed.', speaker: 'Speaker 2' },
      ],
      durationSeconds: 3,
      engine: 'on-device',
      locale: 'en-US',
      speakerCount: 2,
    };
    const marks: string[] = [];
    const input: CreationInput = {
      userId,
      projectId: 'demo-project',
      projectName: 'Demo project',
      title: 'Private sync',
      meetingDate: '2026-12-16',
      meetingType: 'other',
      source: 'transcript',
      transcript: transcript.text,
      isTemporary: false,
      consentAcknowledged: true,
      upload: null,
      recordingPath: '/rec/quorvel-1.ogg',
      privateRun: {
        transcript,
        marks: {
          saving: () => marks.push('saving'),
          saved: () => marks.push('saved'),
          failed: () => marks.push('failed'),
        },
      },
    };
    const registered: string[] = [];
    const progress = freshProgress();
    const before = (await listMeetingsByProject('demo-project', db)).length;

    await fault({ status: 503, body: { error: 'Saving is paused' } });
    const error = await createMeeting(input, progress, ports(registered)).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CreationError);
    expect(creationFailureText(error)).toBe('Saving is paused');

    const id = await createMeeting({ ...input, title: 'Private sync, again' }, progress, ports(registered));
    const meetings = await listMeetingsByProject('demo-project', db);
    expect(meetings).toHaveLength(before + 1);
    expect(meetings.find((m) => m.id === id)).toMatchObject({ title: 'Private sync, again', audio_url: null });
    const { data } = await db
      .from('transcripts')
      .select('content, has_segments, engine, locale, transcript_segments(segment_text)')
      .eq('meeting_id', id);
    expect(data).toEqual([
      {
        content: transcript.text,
        has_segments: true,
        engine: 'on-device',
        locale: 'en-US',
        transcript_segments: [{ segment_text: 'We ship on Friday.' }, { segment_text: 'Agreed.' }],
      },
    ]);
    expect(marks).toEqual(['saving', 'failed', 'saving', 'saved']);
    expect(registered).toEqual([id]);
  });
});
