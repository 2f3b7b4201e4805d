// What the meeting-creation pipeline needs from the rest of the page, as small
// interfaces: the backend tables, the desktop core (null off the desktop), the
// uploads area's two queues, the session, crash reporting and the recording's
// keep/discard registry. Each is passed in, so tests run the pipeline on fakes.
import type { LocalTranscriptSave } from '../../backend';

export interface PipelineBackend {
  /** Inserts the row under `values.id`, chosen by the caller. */
  insertMeeting(values: Record<string, unknown> & { id: string }): Promise<{ id: string }>;
  meetingExists(meetingId: string): Promise<boolean>;
  updateMeeting(meetingId: string, values: Record<string, unknown>): Promise<void>;
  /** audio_url = key, and sync_status "uploading" unless the upload has already ended. */
  markAudioUploading(meetingId: string, key: string): Promise<void>;
  deleteMeeting(meetingId: string): Promise<void>;
  /** `profiles.audio_retention` of the user, read fresh. */
  readAudioRetention(userId: string): Promise<string | null>;
  /** Inserts the transcript under `id`, chosen by the caller. */
  insertTranscript(meetingId: string, content: string, id: string): Promise<void>;
  hasTranscript(meetingId: string): Promise<boolean>;
  /** Saves a transcript made on this computer; throws with the text to show. */
  saveLocalTranscript(save: LocalTranscriptSave): Promise<void>;
}

export interface PipelineCore {
  registerLocalRecording(
    meetingId: string,
    userId: string,
    filePath: string,
    displayName: string,
  ): Promise<string | null>;
  markLocalRecordingProcessed(meetingId: string): Promise<void>;
  /** The meeting's recording file as the core now holds it (renamed on enqueue). */
  getMeetingLocalRecording(meetingId: string): Promise<string | null>;
  deleteRecordingFile(filePath: string): Promise<void>;
}

/** The queue for recordings with a file on this computer (the core's queue on the desktop); built by the uploads area. */
export interface RecordingUploadQueue {
  enqueue(request: RecordingEnqueue): Promise<string>;
}

/** One recording for the core's queue; the core renames the file to `displayName` first. */
export interface RecordingEnqueue {
  meetingId: string;
  projectId: string;
  userId: string;
  /** The storage object key "{userId}/{meetingId}.{ext}". */
  fileName: string;
  filePath: string;
  mimeType: string;
  authToken: string;
  displayName: string;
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
  recordingQueue: RecordingUploadQueue;
  pageQueue: PageUploadQueue;
  session: SessionPort;
  reports: ReportPort;
  keeper: RecordingKeeper;
  now: () => Date;
  /** A fresh meeting id. */
  newId: () => string;
}
