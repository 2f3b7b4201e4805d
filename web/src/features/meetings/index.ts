// The meeting pipeline and the meeting page.
export { MeetingScreen, type MeetingSlots, type MeetingExportView } from './MeetingScreen';
export { createMeeting, abandonCreation, freshProgress, CreationError } from './createMeeting';
export type { CreationInput, CreationProgress } from './createMeeting';
export type {
  PipelinePorts,
  PipelineBackend,
  PipelineCore,
  PageUploadQueue,
  RecordingUploadQueue,
  RecordingKeeper,
} from './pipelinePorts';
export { deleteMeetingWithStorage, deleteProjectWithStorage, type DeletionPorts } from './deletion';
export { MEETING_TYPES, meetingTypeLabel, meetingStatusLabel, isTemporary, temporaryCountdown } from './meetingState';
export { buildRecordingDisplayName, audioMimeToExt, titleFromTranscript } from './newMeetingRules';
export { NewMeetingDialog, type RecorderSlot, type FinishedRecording } from './NewMeetingDialog';
export { SummaryText } from './SummaryText';
