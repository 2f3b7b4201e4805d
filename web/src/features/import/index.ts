// Importing an audio file (or a video's sound) into a new meeting.
export { AudioImportField, NEW_MEETING_IMPORT_LIMITS } from './AudioImportField';
export { AudioImportDialog } from './AudioImportDialog';
export { AudioImportErrorDialog } from './AudioImportErrorDialog';
export { AudioImportPreview } from './AudioImportPreview';
export { handOffImport, type ImportHandoff } from './handoff';
export { useAudioImport, type AudioImport, type ConfirmedImport, type ImportServices } from './useAudioImport';
export { validateImportFile } from './validate';
export {
  IMPORT_ACCEPT_STRING,
  titleFromFileName,
  type ImportFileMetadata,
  type ImportLimits,
  type ImportStatus,
  type ImportValidationError,
} from './model';
