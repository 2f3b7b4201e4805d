// Creating a meeting from the New Meeting form as a chain of steps that can be
// resumed: the meeting id and the steps already done are kept in `progress`,
// so "Create Meeting" after a failure continues where it stopped and never
// inserts a second row, enqueues a second upload or saves a second transcript.
// A meeting transcribed on this computer (the private run) keeps its audio
// here and saves its transcript through the backend's local-transcript save;
// its row is resumed only for the same on-device transcript.
// An insert may be carried out although its caller saw it fail: its answer
// was lost on the way, or the browser sent it again on a fresh connection and
// the copy was refused. Each insert therefore names its row (the ids are kept
// in `progress`) and, when it fails or is retried, looks whether the row is
// already there.
import { getUserMessage, meetingAudioKey } from '../../backend';
import type { LocalTranscript } from '../../bridge';
import { buildRecordingDisplayName } from './newMeetingRules';
import type { PipelinePorts } from './pipelinePorts';

export const CONSENT_VERSION = '2026-07-01';
export const TEMPORARY_MS = 24 * 3_600_000;

export type StepName =
  | 'row'
  | 'kept'
  | 'enqueue'
  | 'audio_row'
  | 'deleted_row'
  | 'register'
  | 'transcript'
  | 'local_transcript'
  | 'temp_delete';

export interface CreationProgress {
  /** Chosen before the first insert, so a retry inserts (or finds) the same row. */
  meetingId: string | null;
  done: StepName[];
  /** Chosen before the transcript's first insert, like the meeting id. */
  transcriptId: string | null;
  /** Steps tried at least once: a failed one may have taken effect at the backend. */
  attempted: StepName[];
  /** The recording's current path (the core renames it on enqueue or registration). */
  recordingPath: string | null;
  /**
   * The on-device transcript the row was made for, or null. Until its save
   * succeeds ('local_transcript' done) the row is the pending private meeting.
   */
  privateFor: LocalTranscript | null;
  /**
   * The audio the row was made for: the recording as it was handed in, else
   * the picked file. A creation for other audio never resumes this row, so a
   * new recording or file is not skipped as "already queued".
   */
  audioFor: string | Blob | null;
}

export const freshProgress = (): CreationProgress => ({
  meetingId: null,
  transcriptId: null,
  done: [],
  attempted: [],
  recordingPath: null,
  privateFor: null,
  audioFor: null,
});

/** The audio a creation is for (see `CreationProgress.audioFor`). */
const audioOf = (input: Pick<CreationInput, 'recordingPath' | 'upload'>): string | Blob | null =>
  input.recordingPath ?? input.upload?.blob ?? null;

/** A private run: the on-device transcript and the flow marks of its save. */
export interface PrivateRun {
  transcript: LocalTranscript;
  marks: { saving(): void; saved(): void; failed(): void };
}

export interface CreationInput {
  userId: string;
  projectId: string;
  projectName: string | null;
  title: string;
  meetingDate: string;
  meetingType: string;
  source: 'audio' | 'transcript' | 'both' | null;
  transcript: string;
  isTemporary: boolean;
  consentAcknowledged: boolean;
  /** The file to send to the cloud, if any, with its name. */
  upload: { blob: Blob; fileName: string; mimeType: string | null } | null;
  /** The desktop recording's file that belongs to this meeting. */
  recordingPath: string | null;
  /** Set when the transcript was made on this computer from the held recording (nothing is uploaded). */
  privateRun?: PrivateRun | null;
}

export class CreationError extends Error {
  constructor(
    readonly step: StepName,
    readonly cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'CreationError';
  }
}

const AREA = 'desktop-library';
export const CREATION_FAILED = "Couldn't create the meeting. Try again.";

/** The toast text of a failed creation: the local-transcript save's own text, else the error's user text. */
export function creationFailureText(error: unknown): string {
  if (error instanceof CreationError && error.step === 'local_transcript') return error.message;
  return getUserMessage(error, CREATION_FAILED);
}

/** The segments to save: the on-device ones, or none when the user edited the text. */
const segmentsFor = (run: PrivateRun, content: string) =>
  content.trim() === run.transcript.text.trim() ? run.transcript.segments : [];

/**
 * Runs an insert of a row with a known id once: skipped when a retry finds the
 * row already there, and a failure that nevertheless left the row in place
 * counts as done.
 */
async function insertOnce(retry: boolean, insert: () => Promise<void>, exists: () => Promise<boolean>) {
  if (retry && (await exists())) return;
  try {
    await insert();
  } catch (e) {
    const there = await exists().catch(() => false);
    if (!there) throw e;
  }
}

/**
 * Registers the recording to the meeting in the core's library (kept on this
 * computer, renamed after the meeting); a failure is reported, never fatal.
 * Answers the file's path afterwards (the old one when nothing changed).
 */
async function registerRecordingFile(
  ports: PipelinePorts,
  meetingId: string,
  input: Pick<CreationInput, 'userId' | 'meetingDate' | 'projectName' | 'title'>,
  path: string | null,
): Promise<string | null> {
  if (!ports.core || !path) return path;
  const displayName = buildRecordingDisplayName(input.meetingDate, input.projectName, input.title);
  try {
    return (await ports.core.registerLocalRecording(meetingId, input.userId, path, displayName)) || path;
  } catch (e) {
    ports.reports.report(e, { step: 'register_local_recording', area: AREA });
    return path;
  }
}

/**
 * Whether to keep the uploaded audio: not for a temporary meeting; not when
 * the user deletes audio after processing and there is a transcript. The
 * retention read starts at the call, so the caller can run it alongside the
 * row's insert (a read changes nothing) and await it where the answer is used.
 */
async function keepAudio(input: CreationInput, ports: PipelinePorts): Promise<boolean> {
  if (!input.upload || input.isTemporary) return false;
  let retention: string | null;
  try {
    retention = await ports.backend.readAudioRetention(input.userId);
  } catch {
    retention = null; // unreadable: the 30-day default
  }
  return !(retention === 'delete_after_processing' && input.transcript.trim() !== '');
}

/** Runs (or resumes) the creation; `progress` is updated in place as each step completes. */
export async function createMeeting(
  input: CreationInput,
  progress: CreationProgress,
  ports: PipelinePorts,
): Promise<string> {
  const done = (step: StepName) => progress.done.includes(step);
  const mark = (step: StepName) => {
    if (!done(step)) progress.done.push(step);
  };
  const retried = (step: StepName) => progress.attempted.includes(step);
  const run = async (step: StepName, work: () => Promise<void>) => {
    if (done(step)) return;
    if (!retried(step)) progress.attempted.push(step);
    try {
      await work();
    } catch (e) {
      throw new CreationError(step, e);
    }
    mark(step);
  };
  const { core, backend } = ports;
  const displayName = buildRecordingDisplayName(input.meetingDate, input.projectName, input.title);
  const privateRun = input.privateRun ?? null;
  // A row is resumed only by a run for the same audio and the same on-device
  // transcript (or by another cloud run); any other half-made meeting is
  // settled first.
  if (
    progress.meetingId &&
    (progress.privateFor !== (privateRun?.transcript ?? null) || progress.audioFor !== audioOf(input))
  ) {
    await abandonCreation(input, progress, ports).catch((e: unknown) =>
      console.warn('Could not clean up the earlier half-made meeting', e),
    );
    Object.assign(progress, freshProgress());
  }
  if (progress.recordingPath === null) progress.recordingPath = input.recordingPath;

  if (privateRun && done('row') && !done('local_transcript')) {
    // The pending private meeting is reused: it takes the form's current fields.
    try {
      await backend.updateMeeting(progress.meetingId as string, {
        title: input.title,
        meeting_date: input.meetingDate,
        meeting_type: input.meetingType,
      });
    } catch (e) {
      throw new CreationError('row', e);
    }
  }
  const keeping = keepAudio(input, ports);
  const rowTried = retried('row');
  await run('row', async () => {
    const id = (progress.meetingId ??= ports.newId());
    progress.privateFor = privateRun?.transcript ?? null;
    progress.audioFor = audioOf(input);
    const now = ports.now();
    const insert = () =>
      backend
        .insertMeeting({
          id,
          project_id: input.projectId,
          user_id: input.userId,
          title: input.title,
          meeting_date: input.meetingDate,
          meeting_type: input.meetingType,
          source: input.source,
          status: 'draft',
          ...(input.isTemporary
            ? { is_temporary: true, expires_at: new Date(now.getTime() + TEMPORARY_MS).toISOString() }
            : {}),
          ...(input.consentAcknowledged
            ? {
                recording_consent_acknowledged: true,
                recording_consent_acknowledged_at: now.toISOString(),
                recording_consent_version: CONSENT_VERSION,
              }
            : {}),
        })
        .then(() => undefined);
    await insertOnce(rowTried, insert, () => backend.meetingExists(id));
  });
  const meetingId = progress.meetingId as string;

  const keep = await keeping;
  // The recording belongs to the meeting now: a later discard must not delete it.
  await run('kept', async () => {
    if (progress.recordingPath) ports.keeper.keep(progress.recordingPath);
  });

  const registerRecording = async () => {
    progress.recordingPath = await registerRecordingFile(ports, meetingId, input, progress.recordingPath);
  };

  // The audio's steps and the transcript's need only the row, so they run side
  // by side; each step is marked done on its own, so a retry redoes only what
  // failed. The first failure (the audio's before the transcript's) is reported.
  const audioSteps = async () => {
    if (input.upload && !keep) {
      await run('deleted_row', () =>
        backend.updateMeeting(meetingId, {
          audio_deleted_at: ports.now().toISOString(),
          audio_deleted_reason: 'after_processing',
        }),
      );
      await run('register', registerRecording);
    } else if (input.upload && keep) {
      const key = meetingAudioKey(input.userId, meetingId, input.upload.fileName);
      await run('enqueue', async () => {
        if (core && progress.recordingPath) {
          const token = await ports.session.accessToken();
          if (!token) throw new Error('Please log in again to upload the recording');
          await ports.recordingQueue.enqueue({
            meetingId,
            projectId: input.projectId,
            userId: input.userId,
            fileName: key,
            filePath: progress.recordingPath,
            mimeType: input.upload?.mimeType || 'audio/ogg',
            authToken: token,
            displayName,
          });
          // The core renamed the file to its display name before queueing it.
          try {
            progress.recordingPath = (await core.getMeetingLocalRecording(meetingId)) ?? progress.recordingPath;
          } catch (e) {
            ports.reports.report(e, { step: 'get_meeting_local_recording', area: AREA });
          }
        } else if (input.upload) {
          await ports.pageQueue.enqueue({
            meetingId,
            projectId: input.projectId,
            userId: input.userId,
            fileName: key,
            blob: input.upload.blob,
          });
        }
      });
      // Only now is an upload really on its way; the queue may even have finished it already.
      await run('audio_row', () => backend.markAudioUploading(meetingId, key));
    }
  };

  const transcriptSteps = async () => {
    if (privateRun) {
      await run('local_transcript', async () => {
        privateRun.marks.saving();
        try {
          await backend.saveLocalTranscript({
            meetingId,
            content: input.transcript,
            segments: segmentsFor(privateRun, input.transcript),
            durationSeconds: privateRun.transcript.durationSeconds,
            engine: privateRun.transcript.engine,
            locale: privateRun.transcript.locale,
          });
        } catch (e) {
          privateRun.marks.failed();
          throw e;
        }
        privateRun.marks.saved();
      });
    } else if (input.transcript.trim()) {
      const transcriptTried = retried('transcript');
      await run('transcript', async () => {
        const id = (progress.transcriptId ??= ports.newId());
        await insertOnce(
          transcriptTried,
          () => backend.insertTranscript(meetingId, input.transcript, id),
          () => backend.hasTranscript(meetingId),
        );
      });
      return true;
    }
    return false;
  };

  const [audio, transcript] = await Promise.allSettled([audioSteps(), transcriptSteps()]);
  if (audio.status === 'rejected') throw audio.reason;
  if (transcript.status === 'rejected') throw transcript.reason;
  // After the audio's steps: the core finds the recording by its meeting only once it is queued or registered.
  if (transcript.value && core && progress.recordingPath) {
    core
      .markLocalRecordingProcessed(meetingId)
      .catch((e: unknown) => ports.reports.report(e, { step: 'mark_local_recording_processed', area: AREA }));
  }

  if (!input.upload && !input.isTemporary) await run('register', registerRecording);

  if (input.isTemporary && core && progress.recordingPath && input.transcript.trim()) {
    await run('temp_delete', async () => {
      try {
        await core.deleteRecordingFile(progress.recordingPath as string);
      } catch (e) {
        console.warn('Could not delete the temporary meeting recording', e);
      }
    });
  }
  return meetingId;
}

/**
 * Cancel after a partial creation: a meeting that already holds an upload or
 * a transcript keeps its row and gets its recording registered; a bare row is
 * deleted and the recording released back to the form (which discards it).
 * Either way the file is never left for the orphan sweep. A pending private
 * meeting counts as bare only when the backend holds no transcript for it.
 */
export async function abandonCreation(
  input: Pick<CreationInput, 'userId' | 'meetingDate' | 'projectName' | 'title'>,
  progress: CreationProgress,
  ports: PipelinePorts,
): Promise<'kept' | 'deleted' | 'none'> {
  if (!progress.meetingId) return 'none';
  const meetingId = progress.meetingId;
  let substantial = (['enqueue', 'transcript', 'local_transcript'] as const).some((s) => progress.done.includes(s));
  if (!substantial && progress.privateFor) {
    // A failed local-transcript save may still have stored the text: only a
    // row known to have no transcript is deleted.
    try {
      substantial = await ports.backend.hasTranscript(meetingId);
    } catch (e) {
      console.warn('Could not read whether the pending meeting has a transcript; it is kept', e);
      substantial = true;
    }
  }
  if (substantial) {
    if (!progress.done.includes('register') && !progress.done.includes('enqueue')) {
      await registerRecordingFile(ports, meetingId, input, progress.recordingPath);
    }
    return 'kept';
  }
  // Also after an insert whose outcome is unknown: removing a row that was never made is no error.
  await ports.backend.deleteMeeting(meetingId);
  if (progress.recordingPath) ports.keeper.release(progress.recordingPath);
  // Back to a fresh start; the recording, released above, stays the form's.
  Object.assign(progress, { ...freshProgress(), recordingPath: progress.recordingPath });
  return 'deleted';
}
