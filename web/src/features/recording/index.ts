// The recording model: types, errors, limits and the guards that protect a
// live recording. The desktop engine and the recording screens build on it.
export * from './types';
export * from './errors';
export * from './limits';
export { formatDuration, formatFileSize } from '../../lib/format';
export { guardCapture, isCaptureGuarded, leaveCapture, subscribeCapture, useCaptureActive } from './captureGuard';
export type { CaptureAsk } from './captureGuard';
export { guardNavigator, historyIdx, setShownHistoryIdx } from './navigationGuard';
export { RecordingNavigationGuard } from './RecordingNavigationGuard';
export { RecordingPageHold } from './RecordingPageHold';
// The desktop engine, the recording flow, the panel, menu actions and updates.
export { createRecordingEngine } from './engine/createRecordingEngine';
export {
  acceptRecordingIntoForm,
  discardNativeRecording,
  keepNativeRecording,
  rememberNativeRecording,
} from './engine/nativeFiles';
export { isDesktopRecordingOrphaned } from './engine/owner';
export { useRecording, type UseRecordingOptions, type UseRecordingReturn } from './session/useRecording';
export { RecordingCrashBoundary } from './session/RecordingCrashBoundary';
export { RecordingTeardownContext, newTeardown, type RecordingTeardown } from './session/teardown';
export { OrphanedRecordingPrompt } from './session/OrphanedRecordingPrompt';
export { useRecorderHost } from './session/useRecorderHost';
export { NewMeetingRecorder, DefaultNewMeetingForm, type NewMeetingFormParts } from './session/NewMeetingRecorder';
export { LiveRecordingPanel, type LiveRecordingPanelProps } from './panel/LiveRecordingPanel';
export { CONSENT_VERSION } from './panel/PreRecordChecklist';
export { useMenuActions } from './shell/useMenuActions';
export { closeMainWindow } from './shell/closeMainWindow';
export { UpdateChecker } from './shell/UpdateChecker';
