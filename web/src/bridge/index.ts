// The page's one way to the desktop core: commands, events, channels and
// plugin calls. Nothing outside this folder touches window.__SHELL_INTERNALS__.
export { Channel, CommandError, invoke } from './core';
export { listen, once, type Event, type UnlistenFn } from './event';
export { hasDesktopShell, isShell, mobileShellPlatform, NotInShellError } from './internals';
export * from './commands';
export { EVENTS, listenTo, type EventName, type EventPayload } from './events';
export * from './wire';
export * as decode from './decode';
export * from './plugins';
export {
  downloadProgress,
  transcribeProgress,
  type DownloadProgress,
  type LocalSegment,
  type LocalTranscript,
  type PrivateModeStatus,
  type SpeakerModelStatus,
  type TranscribeProgress,
} from './privateMode';
