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
