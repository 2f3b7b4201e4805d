// The local recordings library on the page: the recordings-folder card with
// the retention choice, a meeting's original-recording card, and the minutes
// kept as Markdown beside the recording.
export {
  buildRecordingDisplayName,
  desktopLibraryError,
  formatBytes,
  clipText,
  MAX_PROJECT_CHARS,
  MAX_TITLE_CHARS,
} from './desktopLibrary';
export {
  resolveRecordingSource,
  deletedRecordingMessage,
  recordingFileName,
  type RecordingSource,
  type RecordingSourceKind,
} from './originalRecording';
export { useOriginalRecording, type RecordingMeeting, type OriginalRecordingView } from './useOriginalRecording';
export { OriginalRecordingCard } from './OriginalRecordingCard';
export { RecordingsFolderCard, RETENTION_CHOICES } from './RecordingsFolderCard';
export {
  saveMinutesBesideRecording,
  saveMinutesToRecordingsFolder,
  useAutoSaveMinutes,
} from './minutesBesideRecording';
export { normalizeAudioRetention, fetchAudioRetention, saveAudioRetention, shouldUploadAudio } from './audioRetention';
export { UploadedRecordingsCard, AUDIO_RETENTION_CHOICES } from './UploadedRecordingsCard';
