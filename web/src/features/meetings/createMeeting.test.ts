// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { LocalTranscriptSave } from '../../backend';
import type { LocalTranscript } from '../../bridge';
import type { EnqueueRequest } from '../../bridge/wire';
import {
  abandonCreation,
  createMeeting,
  CreationError,
  creationFailureText,
  freshProgress,
  type CreationInput,
  type PrivateRun,
} from './createMeeting';
import type { PipelinePorts } from './pipelinePorts';

type Op =
  | 'insertMeeting'
  | 'updateMeeting'
  | 'markAudioUploading'
  | 'readAudioRetention'
  | 'insertTranscript'
  | 'meetingExists'
  | 'hasTranscript'
  | 'enqueueUpload'
  | 'getMeetingLocalRecording'
  | 'registerLocalRecording'
  | 'markLocalRecordingProcessed'
  | 'pageEnqueue'
  | 'deleteRecordingFile'
  | 'saveLocalTranscript';

/**
 * A fake backend, core and page queue in one world, failing once at the named
 * operation (`failOnce`: before it takes effect; `loseAnswerOnce`: after, as
 * when the reply of a request that was carried out is lost on the way, or a
 * copy the browser sent again was refused).
 */
function world(
  opts: {
    desktop?: boolean;
    retention?: string | null;
    failOnce?: Op;
    /** The failing local save still stored its transcript (its answer was lost). */
    failedSaveStores?: boolean;
    loseAnswerOnce?: Op;
    /** The queues finish each upload at once, as a quick queue would before the page's next write. */
    queueFinishesAtOnce?: boolean;
  } = {},
) {
  const state = {
    meetings: new Map<string, Record<string, unknown>>(),
    transcripts: [] as { id: string; meetingId: string; content: string }[],
    localSaves: [] as LocalTranscriptSave[],
    processed: [] as string[],
    coreQueue: [] as EnqueueRequest[],
    pageQueue: [] as { fileName: string }[],
    registered: [] as { meetingId: string; filePath: string; displayName: string }[],
    deletedFiles: [] as string[],
    kept: new Set<string>(),
    released: [] as string[],
    reports: [] as string[],
    statusLog: [] as string[],
  };
  let failing = opts.failOnce;
  const gate = async (op: Op) => {
    await Promise.resolve();
    if (failing === op) {
      failing = undefined;
      throw new Error(`${op} failed`);
    }
  };
  let losing = opts.loseAnswerOnce;
  const answer = (op: Op) => {
    if (losing === op) {
      losing = undefined;
      throw new TypeError('Failed to fetch');
    }
  };
  let ids = 0;
  const ports: PipelinePorts = {
    backend: {
      insertMeeting: async (values) => {
        await gate('insertMeeting');
        const id = typeof values.id === 'string' ? values.id : `m${++ids}`;
        if (state.meetings.has(id)) throw new Error('duplicate key value violates unique constraint "meetings_pkey"');
        state.meetings.set(id, { ...values });
        answer('insertMeeting');
        return { id };
      },
      meetingExists: async (id) => {
        await gate('meetingExists');
        return state.meetings.has(id);
      },
      updateMeeting: async (id, values) => {
        await gate('updateMeeting');
        if (values.sync_status)
          state.statusLog.push(
            `sync_status=${values.sync_status} after ${state.coreQueue.length + state.pageQueue.length} enqueues`,
          );
        Object.assign(state.meetings.get(id) ?? {}, values);
      },
      markAudioUploading: async (id, key) => {
        await gate('markAudioUploading');
        const meeting = state.meetings.get(id) ?? {};
        const ended = meeting.sync_status === 'synced' || meeting.sync_status === 'failed';
        if (!ended)
          state.statusLog.push(
            `sync_status=uploading after ${state.coreQueue.length + state.pageQueue.length} enqueues`,
          );
        Object.assign(meeting, ended ? { audio_url: key } : { audio_url: key, sync_status: 'uploading' });
      },
      deleteMeeting: async (id) => {
        state.meetings.delete(id);
      },
      readAudioRetention: async () => {
        await gate('readAudioRetention');
        return opts.retention ?? '30_days';
      },
      insertTranscript: async (meetingId, content, id) => {
        await gate('insertTranscript');
        if (state.transcripts.some((t) => t.id === id)) throw new Error('duplicate key value');
        state.transcripts.push({ id, meetingId, content });
        answer('insertTranscript');
      },
      hasTranscript: async (meetingId) => {
        await gate('hasTranscript');
        return [...state.transcripts, ...state.localSaves].some((t) => t.meetingId === meetingId);
      },
      saveLocalTranscript: async (save) => {
        if (failing === 'saveLocalTranscript' && opts.failedSaveStores) state.localSaves.push(save);
        await gate('saveLocalTranscript');
        state.localSaves.push(save);
      },
    },
    core: opts.desktop
      ? {
          registerLocalRecording: async (meetingId, _userId, filePath, displayName) => {
            await gate('registerLocalRecording');
            state.registered.push({ meetingId, filePath, displayName });
            return `/rec/${displayName}.ogg`;
          },
          markLocalRecordingProcessed: async (meetingId) => {
            await gate('markLocalRecordingProcessed');
            state.processed.push(meetingId);
          },
          getMeetingLocalRecording: async (meetingId) => {
            await gate('getMeetingLocalRecording');
            const r = state.coreQueue.find((q) => q.meetingId === meetingId);
            return r ? `/rec/${r.displayName}.ogg` : null;
          },
          deleteRecordingFile: async (path) => {
            await gate('deleteRecordingFile');
            state.deletedFiles.push(path);
          },
        }
      : null,
    recordingQueue: {
      enqueue: async (request) => {
        await gate('enqueueUpload');
        state.coreQueue.push(request);
        if (opts.queueFinishesAtOnce)
          Object.assign(state.meetings.get(request.meetingId) ?? {}, { sync_status: 'synced' });
        return `entry-${state.coreQueue.length}`;
      },
    },
    pageQueue: {
      enqueue: async (entry) => {
        await gate('pageEnqueue');
        state.pageQueue.push(entry);
        if (opts.queueFinishesAtOnce)
          Object.assign(state.meetings.get(entry.meetingId) ?? {}, { sync_status: 'synced' });
      },
    },
    session: { accessToken: async () => 'access-token' },
    reports: { report: (_e, c) => state.reports.push(c.step) },
    keeper: { keep: (p) => state.kept.add(p), release: (p) => state.released.push(p) },
    now: () => new Date('2026-12-16T10:00:00Z'),
    newId: () => `m${++ids}`,
  };
  return { state, ports };
}

const recordingInput = (extra: Partial<CreationInput> = {}): CreationInput => ({
  userId: 'u1',
  projectId: 'p1',
  projectName: 'Apollo',
  title: 'Weekly sync',
  meetingDate: '2026-12-16',
  meetingType: 'standup',
  source: 'both',
  transcript: 'Ana: We agreed to ship on Friday.',
  isTemporary: false,
  consentAcknowledged: true,
  upload: { blob: new Blob(['ogg']), fileName: 'recording-1.ogg', mimeType: 'audio/ogg' },
  recordingPath: '/rec/quorvel-123.ogg',
  ...extra,
});
const pickedFileInput = (extra: Partial<CreationInput> = {}) =>
  recordingInput({
    upload: { blob: new Blob(['wav']), fileName: 'standup.wav', mimeType: 'audio/wav' },
    recordingPath: null,
    ...extra,
  });

describe('createMeeting resumes after a failure at every step', () => {
  it.each([
    ['the row insert', 'insertMeeting', true, 'row'],
    ['the desktop enqueue', 'enqueueUpload', true, 'enqueue'],
    ['the audio row update', 'markAudioUploading', true, 'audio_row'],
    ['the transcript insert', 'insertTranscript', true, 'transcript'],
    ["the page's own enqueue", 'pageEnqueue', false, 'enqueue'],
  ] as const)(
    '%s fails, then Create again ends with one meeting, one upload, one transcript',
    async (_n, op, desktop, step) => {
      const { state, ports } = world({ desktop, failOnce: op });
      const input = desktop ? recordingInput() : pickedFileInput();
      const progress = freshProgress();
      const error = await createMeeting(input, progress, ports).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CreationError);
      expect((error as CreationError).step).toBe(step);
      const id = await createMeeting(input, progress, ports);
      expect([...state.meetings.keys()]).toEqual([id]);
      expect(state.coreQueue.length + state.pageQueue.length).toBe(1);
      expect(state.transcripts).toEqual([{ id: expect.any(String), meetingId: id, content: input.transcript }]);
      expect(state.meetings.get(id)).toMatchObject({
        audio_url: `u1/${id}.${desktop ? 'ogg' : 'wav'}`,
        sync_status: 'uploading',
      });
      expect(state.statusLog).toEqual(['sync_status=uploading after 1 enqueues']);
    },
  );

  it.each([
    ['the row insert', 'insertMeeting', true],
    ['the transcript insert', 'insertTranscript', true],
    ["the row insert (the page's own queue)", 'insertMeeting', false],
  ] as const)(
    '%s is carried out but its caller sees a failure: the creation finds the row and goes on',
    async (_n, op, desktop) => {
      const { state, ports } = world({ desktop, loseAnswerOnce: op });
      const input = desktop ? recordingInput() : pickedFileInput();
      const id = await createMeeting(input, freshProgress(), ports);
      expect([...state.meetings.keys()]).toEqual([id]);
      expect(state.transcripts.map((t) => t.meetingId)).toEqual([id]);
      expect(state.coreQueue.length + state.pageQueue.length).toBe(1);
    },
  );

  it.each([
    ['the row insert', 'insertMeeting', 'meetingExists', 'row'],
    ['the transcript insert', 'insertTranscript', 'hasTranscript', 'transcript'],
  ] as const)(
    '%s is carried out and the look for its row fails too: Create again adds no second row',
    async (_n, op, look, step) => {
      const { state, ports } = world({ desktop: true, loseAnswerOnce: op, failOnce: look });
      const progress = freshProgress();
      const error = await createMeeting(recordingInput(), progress, ports).catch((e: unknown) => e);
      expect((error as CreationError).step).toBe(step);
      const id = await createMeeting(recordingInput(), progress, ports);
      expect([...state.meetings.keys()]).toEqual([id]);
      expect(state.transcripts.map((t) => t.meetingId)).toEqual([id]);
      expect(state.coreQueue).toHaveLength(1);
    },
  );

  it.each([
    ['first time', undefined],
    ['on the retry after the audio row failed', 'markAudioUploading'],
  ] as const)(
    'a queue that finished the upload before the audio row was written (%s) keeps "synced"',
    async (_n, failOnce) => {
      for (const desktop of [true, false]) {
        const { state, ports } = world({ desktop, queueFinishesAtOnce: true, ...(failOnce ? { failOnce } : {}) });
        const progress = freshProgress();
        const input = desktop ? recordingInput() : pickedFileInput();
        const id = await createMeeting(input, progress, ports).catch(() => createMeeting(input, progress, ports));
        expect(state.meetings.get(id)).toMatchObject({
          audio_url: `u1/${id}.${desktop ? 'ogg' : 'wav'}`,
          sync_status: 'synced',
        });
      }
    },
  );

  it.each([
    ['a new recording', true, () => recordingInput({ recordingPath: '/rec/quorvel-456.ogg' })],
    ['another picked file', false, () => pickedFileInput()],
  ] as const)(
    'after a failure past the enqueue, Create for %s makes its own meeting and queues that audio too',
    async (_n, desktop, next) => {
      const { state, ports } = world({ desktop, failOnce: 'insertTranscript' });
      const progress = freshProgress();
      const first = desktop ? recordingInput() : pickedFileInput();
      await createMeeting(first, progress, ports).catch(() => {});
      const id = await createMeeting(next(), progress, ports);
      expect(state.meetings.size).toBe(2);
      expect(state.coreQueue.length + state.pageQueue.length).toBe(2);
      expect(state.meetings.get(id)).toMatchObject({ audio_url: `u1/${id}.${desktop ? 'ogg' : 'wav'}` });
    },
  );

  it('Cancel after an insert whose answer was lost removes the row it may have made', async () => {
    const { state, ports } = world({ desktop: true, loseAnswerOnce: 'insertMeeting', failOnce: 'meetingExists' });
    const progress = freshProgress();
    await createMeeting(recordingInput(), progress, ports).catch(() => {});
    expect(await abandonCreation(recordingInput(), progress, ports)).toBe('deleted');
    expect(state.meetings.size).toBe(0);
  });

  it.each([
    ['reading the retention', 'readAudioRetention', []],
    ['reading the renamed path back', 'getMeetingLocalRecording', ['get_meeting_local_recording']],
    ['marking the recording processed', 'markLocalRecordingProcessed', ['mark_local_recording_processed']],
  ] as const)('a failure %s never fails creation', async (_n, op, reported) => {
    const { state, ports } = world({ desktop: true, failOnce: op });
    const id = await createMeeting(recordingInput(), freshProgress(), ports);
    await Promise.resolve();
    await Promise.resolve();
    expect(state.meetings.get(id)).toMatchObject({ sync_status: 'uploading' });
    expect(state.reports).toEqual(reported);
  });

  it('saves the transcript while the upload is being queued, and marks the recording processed only once it is queued', async () => {
    const { state, ports } = world({ desktop: true });
    let queued = () => {};
    const enqueue = ports.recordingQueue.enqueue;
    ports.recordingQueue.enqueue = async (request) => {
      await new Promise<void>((resolve) => (queued = resolve));
      return enqueue(request);
    };
    const creation = createMeeting(recordingInput(), freshProgress(), ports);
    await vi.waitFor(() => expect(state.transcripts).toHaveLength(1));
    expect([state.coreQueue, state.processed]).toEqual([[], []]);
    queued();
    const id = await creation;
    expect(state.coreQueue).toHaveLength(1);
    await vi.waitFor(() => expect(state.processed).toEqual([id]));
  });

  it('sends the desktop upload with the access token and display name, then follows the renamed file', async () => {
    const { state, ports } = world({ desktop: true });
    const progress = freshProgress();
    const id = await createMeeting(recordingInput(), progress, ports);
    expect(state.coreQueue).toEqual([
      {
        meetingId: id,
        projectId: 'p1',
        userId: 'u1',
        fileName: `u1/${id}.ogg`,
        filePath: '/rec/quorvel-123.ogg',
        mimeType: 'audio/ogg',
        authToken: 'access-token',
        displayName: '2026-12-16 Apollo - Weekly sync',
      },
    ]);
    expect(progress.recordingPath).toBe('/rec/2026-12-16 Apollo - Weekly sync.ogg');
    expect(state.kept.has('/rec/quorvel-123.ogg')).toBe(true);
    expect(state.meetings.get(id)).toMatchObject({
      status: 'draft',
      recording_consent_acknowledged: true,
      recording_consent_version: '2026-07-01',
    });
  });

  it('with "delete after processing" and a transcript: no upload, the audio marked deleted, the file registered', async () => {
    const { state, ports } = world({ desktop: true, retention: 'delete_after_processing' });
    const id = await createMeeting(recordingInput(), freshProgress(), ports);
    expect(state.coreQueue).toEqual([]);
    expect(state.meetings.get(id)).toMatchObject({ audio_deleted_reason: 'after_processing' });
    expect(state.meetings.get(id)?.sync_status).toBeUndefined();
    expect(state.registered.map((r) => r.displayName)).toEqual(['2026-12-16 Apollo - Weekly sync']);
  });

  it('with "delete after processing" but no transcript the audio is uploaded anyway', async () => {
    const { state, ports } = world({ desktop: true, retention: 'delete_after_processing' });
    await createMeeting(recordingInput({ transcript: '', source: 'audio' }), freshProgress(), ports);
    expect(state.coreQueue).toHaveLength(1);
  });

  it('a temporary meeting never uploads and deletes its file under its display name once the transcript is saved', async () => {
    const { state, ports } = world({ desktop: true });
    const id = await createMeeting(recordingInput({ isTemporary: true }), freshProgress(), ports);
    expect(state.coreQueue).toEqual([]);
    expect(state.meetings.get(id)).toMatchObject({ is_temporary: true, expires_at: '2026-12-17T10:00:00.000Z' });
    expect(state.deletedFiles).toEqual(['/rec/2026-12-16 Apollo - Weekly sync.ogg']);
  });

  it('a registration failure is reported and the old path kept', async () => {
    const { state, ports } = world({
      desktop: true,
      retention: 'delete_after_processing',
      failOnce: 'registerLocalRecording',
    });
    const progress = freshProgress();
    await createMeeting(recordingInput(), progress, ports);
    expect(state.reports).toEqual(['register_local_recording']);
    expect(progress.recordingPath).toBe('/rec/quorvel-123.ogg');
  });
});

describe('abandonCreation (Cancel after a partial creation)', () => {
  it('deletes a bare row and releases the recording back to the form', async () => {
    const { state, ports } = world({ desktop: true, failOnce: 'enqueueUpload' });
    const progress = freshProgress();
    const bare = recordingInput({ transcript: '' });
    await createMeeting(bare, progress, ports).catch(() => {});
    expect(await abandonCreation(bare, progress, ports)).toBe('deleted');
    expect(state.meetings.size).toBe(0);
    expect(state.released).toEqual(['/rec/quorvel-123.ogg']);
    expect(progress).toEqual({
      meetingId: null,
      transcriptId: null,
      done: [],
      attempted: [],
      recordingPath: '/rec/quorvel-123.ogg',
      privateFor: null,
      audioFor: null,
    });
  });

  it('keeps a meeting whose transcript was saved while its enqueue failed, and registers the recording to it', async () => {
    const { state, ports } = world({ desktop: true, failOnce: 'enqueueUpload' });
    const progress = freshProgress();
    await createMeeting(recordingInput(), progress, ports).catch(() => {});
    expect(await abandonCreation(recordingInput(), progress, ports)).toBe('kept');
    expect(state.transcripts).toHaveLength(1);
    expect(state.registered.map((r) => r.filePath)).toEqual(['/rec/quorvel-123.ogg']);
    expect(state.released).toEqual([]);
  });

  it('keeps a meeting whose upload is queued (the core holds the file)', async () => {
    const { state, ports } = world({ desktop: true, failOnce: 'insertTranscript' });
    const progress = freshProgress();
    await createMeeting(recordingInput(), progress, ports).catch(() => {});
    expect(await abandonCreation(recordingInput(), progress, ports)).toBe('kept');
    expect(state.meetings.size).toBe(1);
    expect(state.released).toEqual([]);
  });

  it('registers the recording to a kept meeting that holds a transcript but no upload', async () => {
    const { state, ports } = world({ desktop: true });
    const progress = {
      meetingId: 'm9',
      transcriptId: null,
      done: ['row', 'kept', 'transcript'] as never,
      attempted: ['row', 'kept', 'transcript'] as never,
      recordingPath: '/rec/a.ogg',
      privateFor: null,
      audioFor: '/rec/quorvel-123.ogg',
    };
    state.meetings.set('m9', {});
    expect(await abandonCreation(recordingInput(), progress, ports)).toBe('kept');
    expect(state.registered).toEqual([
      { meetingId: 'm9', filePath: '/rec/a.ogg', displayName: '2026-12-16 Apollo - Weekly sync' },
    ]);
  });

  it('does nothing before any row exists', async () => {
    const { ports } = world();
    expect(await abandonCreation(recordingInput(), freshProgress(), ports)).toBe('none');
  });
});

const onDevice = (text = 'Ana: We ship on Friday.'): LocalTranscript => ({
  text,
  segments: [{ start: 0, end: 2.5, text, speaker: 'Speaker 1' }],
  durationSeconds: 41.6,
  engine: 'on-device',
  locale: 'en-US',
  speakerCount: 1,
});

/** A private run's input: the on-device transcript in the box, nothing to upload, the flow marks logged. */
function privateInput(transcript: LocalTranscript, marks: string[], extra: Partial<CreationInput> = {}): CreationInput {
  const run: PrivateRun = {
    transcript,
    marks: { saving: () => marks.push('saving'), saved: () => marks.push('saved'), failed: () => marks.push('failed') },
  };
  return recordingInput({ transcript: transcript.text, source: 'transcript', upload: null, privateRun: run, ...extra });
}

describe('createMeeting for a meeting transcribed on this computer', () => {
  it('saves through the local-transcript save, uploads nothing and registers the recording', async () => {
    const { state, ports } = world({ desktop: true });
    const marks: string[] = [];
    const transcript = onDevice();
    const id = await createMeeting(privateInput(transcript, marks), freshProgress(), ports);
    expect(state.localSaves).toEqual([
      {
        meetingId: id,
        content: transcript.text,
        segments: transcript.segments,
        durationSeconds: 41.6,
        engine: 'on-device',
        locale: 'en-US',
      },
    ]);
    expect(marks).toEqual(['saving', 'saved']);
    expect([state.transcripts, state.coreQueue, state.pageQueue, state.processed]).toEqual([[], [], [], []]);
    expect(state.meetings.get(id)?.audio_url).toBeUndefined();
    expect(state.registered).toEqual([
      { meetingId: id, filePath: '/rec/quorvel-123.ogg', displayName: '2026-12-16 Apollo - Weekly sync' },
    ]);
  });

  it.each([
    ['unchanged', (t: string) => t, 1],
    ['unchanged but for blanks around it', (t: string) => `  ${t}\n`, 1],
    ['edited', (t: string) => `${t} Then we left.`, 0],
  ])('sends the on-device segments only for a text %s', async (_n, edit, segments) => {
    const { state, ports } = world({ desktop: true });
    const transcript = onDevice();
    await createMeeting(privateInput(transcript, [], { transcript: edit(transcript.text) }), freshProgress(), ports);
    expect(state.localSaves[0]?.segments).toHaveLength(segments);
    expect(state.localSaves[0]?.content).toBe(edit(transcript.text));
  });

  it("a failed save stops creation with the save's text; Create again reuses the row with the form's fields and saves once", async () => {
    const { state, ports } = world({ desktop: true, failOnce: 'saveLocalTranscript' });
    const marks: string[] = [];
    const transcript = onDevice();
    const progress = freshProgress();
    const error = await createMeeting(privateInput(transcript, marks), progress, ports).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CreationError);
    expect(creationFailureText(error)).toBe('saveLocalTranscript failed');
    expect(state.registered).toEqual([]);

    const retry = privateInput(transcript, marks, {
      title: 'Renamed',
      meetingDate: '2026-12-15',
      meetingType: 'review',
    });
    const id = await createMeeting(retry, progress, ports);
    expect([...state.meetings.keys()]).toEqual([id]);
    expect(state.meetings.get(id)).toMatchObject({
      title: 'Renamed',
      meeting_date: '2026-12-15',
      meeting_type: 'review',
    });
    expect(state.localSaves.map((s) => s.meetingId)).toEqual([id]);
    expect(marks).toEqual(['saving', 'failed', 'saving', 'saved']);
    expect(state.registered.map((r) => r.displayName)).toEqual(['2026-12-15 Apollo - Renamed']);
  });

  it('other failures keep the generic text', () => {
    expect(creationFailureText(new CreationError('transcript', new Error('duplicate key')))).toBe(
      "Couldn't create the meeting. Try again.",
    );
  });

  it.each([
    ['held no transcript: it is deleted', false, 1],
    ['still stored the transcript: it is kept', true, 2],
  ])(
    'a new on-device transcript after a failed save inserts a new row; the pending one %s',
    async (_n, stored, rows) => {
      const { state, ports } = world({ desktop: true, failOnce: 'saveLocalTranscript', failedSaveStores: stored });
      const progress = freshProgress();
      await createMeeting(privateInput(onDevice(), []), progress, ports).catch(() => {});
      const pending = progress.meetingId;
      const id = await createMeeting(privateInput(onDevice('Ben: New take.'), []), progress, ports);
      expect(id).not.toBe(pending);
      expect(state.meetings.size).toBe(rows);
      expect(state.localSaves.filter((s) => s.meetingId === id)).toHaveLength(1);
    },
  );

  it.each([
    ['no transcript: deleted', {}, 'deleted', 0],
    ['an unreadable count: kept', { countFails: true }, 'kept', 1],
  ])('Cancel with a pending private meeting that has %s', async (_n, how, outcome, rows) => {
    const { state, ports } = world({ desktop: true, failOnce: 'saveLocalTranscript' });
    const progress = freshProgress();
    await createMeeting(privateInput(onDevice(), []), progress, ports).catch(() => {});
    if ('countFails' in how) ports.backend.hasTranscript = () => Promise.reject(new Error('offline'));
    expect(await abandonCreation(recordingInput(), progress, ports)).toBe(outcome);
    expect(state.meetings.size).toBe(rows);
  });
});
