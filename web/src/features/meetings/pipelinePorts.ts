// What the meeting-creation pipeline needs from the rest of the page, as small
// interfaces: the backend tables, the desktop core (null off the desktop), the
// page's own upload queue, the session, crash reporting and the recording's
// keep/discard registry. Each is passed in, so tests run the pipeline on fakes.
import type { EnqueueRequest } from '../../bridge/wire';

export interface PipelineBackend {
  insertMeeting(values: Record<string, unknown>): Promise<{ id: string }>;
  updateMeeting(meetingId: string, values: Record<string, unknown>): Promise<void>;
  deleteMeeting(meetingId: string): Promise<void>;
  /** `profiles.audio_retention` of the user, read fresh. */
  readAudioRetention(userId: string): Promise<string | null>;
  insertTranscript(meetingId: string, content: string): Promise<void>;
}

export interface PipelineCore {
  registerLocalRecording(
    meetingId: string,
    userId: string,
    filePath: string,
    displayName: string,
  ): Promise<string | null>;
  markLocalRecordingProcessed(meetingId: string): Promise<void>;
  enqueueUpload(request: EnqueueRequest): Promise<string>;
  /** The meeting's recording file as the core now holds it (renamed on enqueue). */
  getMeetingLocalRecording(meetingId: string): Promise<string | null>;
  deleteRecordingFile(filePath: string): Promise<void>;
}

/** The page's own upload queue (picked files); built by the uploads area. */
export interface PageUploadQueue {
  enqueue(entry: { meetingId: string; projectId: string; userId: string; fileName: string; blob: Blob }): Promise<void>;
}

export interface SessionPort {
  accessToken(): Promise<string | null>;
}

export interface ReportPort {
  report(error: unknown, context: { step: string; area: string }): void;
}

/** Marks the held recording as belonging to a meeting (so a discard never deletes it), or releases it. */
export interface RecordingKeeper {
  keep(filePath: string): void;
  release(filePath: string): void;
}

export interface PipelinePorts {
  backend: PipelineBackend;
  core: PipelineCore | null;
  pageQueue: PageUploadQueue;
  session: SessionPort;
  reports: ReportPort;
  keeper: RecordingKeeper;
  now: () => Date;
}
