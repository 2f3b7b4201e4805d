// Private mode on the page: the Privacy card's block, the status and
// preference, and the on-device transcription flow for the new-meeting form.
export { PrivateModeSettings } from './PrivateModeSettings';
export { PrivateTranscribePanel } from './PrivateTranscribePanel';
export { usePrivateMode, privateModeStatusKey, PREFER_ON_DEVICE_KEY, type PrivateModeState } from './usePrivateMode';
export { usePrivateTranscription, type PrivateTranscription } from './usePrivateTranscription';
export { privateModeCommands, toPrivateModeError, type PrivateModeCommands, type PrivateModeError } from './commands';
export { PRIVATE_MODE_COPY, formatBytes } from './copy';
export {
  initialFlowState,
  isBusy,
  needsSpeakerModels,
  overallPercent,
  transition,
  type FlowEvent,
  type FlowState,
  type TranscribeStage,
  type TranscribeTarget,
} from './flow';
