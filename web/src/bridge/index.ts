// The page's one way to the desktop core: commands, events, channels and
// plugin calls. Nothing outside this folder touches window.__SHELL_INTERNALS__.
export { Channel, CommandError, invoke } from './core';
export { listen, once, type Event, type UnlistenFn } from './event';
export { isShell, NotInShellError } from './internals';
export * as decode from './decode';
export * from './plugins';
