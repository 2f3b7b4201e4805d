// The pipeline's ports over the real page: the backend module, the desktop
// core's commands (only inside the desktop shell), the uploads area's queues
// and the current session.
import {
  countTranscripts,
  deleteMeetingRow,
  getMeeting,
  getProfile,
  insertMeeting,
  insertTranscript,
  markMeetingAudioUploading,
  saveLocalTranscript,
  updateMeeting,
  type MeetingValues,
} from '../../backend';
import {
  deleteRecordingFile,
  discardRecordingFile,
  getMeetingLocalRecording,
  hasDesktopShell,
  markLocalRecordingProcessed,
  registerLocalRecording,
} from '../../bridge';
import { captureError } from '../../lib/crashReporting';
import { getUploadQueue } from '../uploads';
import type { PageUploadQueue, PipelinePorts, RecordingKeeper } from './pipelinePorts';

const pathOf = (value: unknown): string | null => {
  if (typeof value === 'string') return value;
  if (typeof value === 'object' && value !== null) {
    const v = value as Record<string, unknown>;
    for (const k of ['filePath', 'path', 'localPath']) if (typeof v[k] === 'string') return v[k] as string;
  }
  return null;
};

/** Files the form holds that became part of a meeting; a discard skips them. */
export function recordingKeeper(): RecordingKeeper & {
  isKept(path: string): boolean;
  discard(path: string): Promise<void>;
} {
  const kept = new Set<string>();
  return {
    keep: (p) => void kept.add(p),
    release: (p) => void kept.delete(p),
    isKept: (p) => kept.has(p),
    discard: async (p) => {
      if (kept.has(p) || !hasDesktopShell()) return;
      await discardRecordingFile(p).catch((e: unknown) => console.warn('Could not discard the recording', e));
    },
  };
}

export function pagePipelinePorts(opts: {
  accessToken: () => Promise<string | null>;
  pageQueue: PageUploadQueue | null;
  keeper: RecordingKeeper;
}): PipelinePorts {
  return {
    backend: {
      insertMeeting: (values) =>
        insertMeeting(values as unknown as MeetingValues & { project_id: string; user_id: string; id: string }),
      meetingExists: async (id) => (await getMeeting(id)) !== null,
      updateMeeting: (id, values) => updateMeeting(id, values as MeetingValues),
      markAudioUploading: (id, key) => markMeetingAudioUploading(id, key),
      deleteMeeting: (id) => deleteMeetingRow(id),
      readAudioRetention: async (userId) => (await getProfile(userId))?.audio_retention ?? null,
      insertTranscript: (meetingId, content, id) => insertTranscript(meetingId, content, undefined, id),
      hasTranscript: async (meetingId) => (await countTranscripts(meetingId)) > 0,
      saveLocalTranscript: (save) => saveLocalTranscript(save),
    },
    core: hasDesktopShell()
      ? {
          registerLocalRecording: async (meetingId, userId, filePath, displayName) =>
            pathOf(await registerLocalRecording(meetingId, userId, filePath, displayName)),
          markLocalRecordingProcessed: async (meetingId) => void (await markLocalRecordingProcessed(meetingId)),
          getMeetingLocalRecording: async (meetingId) => pathOf(await getMeetingLocalRecording(meetingId)),
          deleteRecordingFile: async (path) => void (await deleteRecordingFile(path)),
        }
      : null,
    // Recordings go to the core through the uploads area's queue, which also
    // keeps the upload banner's counts in step.
    recordingQueue: { enqueue: (request) => getUploadQueue().enqueue(request) },
    pageQueue: opts.pageQueue ?? {
      enqueue: () => Promise.reject(new Error('Uploading picked files is not available yet')),
    },
    session: { accessToken: opts.accessToken },
    reports: { report: (error, context) => captureError(error, context, { area: context.area }) },
    keeper: opts.keeper,
    now: () => new Date(),
    newId: () => crypto.randomUUID(),
  };
}
