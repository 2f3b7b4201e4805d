// The shell's internals object (window.__SHELL_INTERNALS__), as the shell
// injects it into the main window's documents before any page script. Only
// this folder touches it.

export interface ShellEvent {
  event: string;
  id: number;
  payload: unknown;
}

export interface ShellInternals {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (message: unknown) => void, once?: boolean): string;
  unregisterCallback(id: string): void;
  listen(event: string, handler: (event: ShellEvent) => void): number;
  unlisten(event: string, id: number): void;
  metadata: { currentWindow: { label: string }; currentWebview: { windowLabel: string; label: string } };
}

declare global {
  interface Window {
    __SHELL_INTERNALS__?: ShellInternals;
  }
}

/** True inside the desktop shell. */
export function isShell(): boolean {
  return typeof window !== 'undefined' && Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__');
}

export class NotInShellError extends Error {
  constructor() {
    super('not running inside the desktop shell');
    this.name = 'NotInShellError';
  }
}

export function internals(): ShellInternals {
  const value = typeof window === 'undefined' ? undefined : window.__SHELL_INTERNALS__;
  if (!value) throw new NotInShellError();
  return value;
}

/** The desktop shell's internals object, or its page library's global, is present. */
export function hasDesktopShell(): boolean {
  return isShell() || (typeof window !== 'undefined' && Object.prototype.hasOwnProperty.call(window, '__SHELL__'));
}

/** What the mobile shell's global reports as its platform, when it is present. */
export function mobileShellPlatform(): string | undefined {
  if (typeof window === 'undefined') return undefined;
  const shell = (window as { __MOBILE_SHELL__?: { getPlatform?: () => unknown } }).__MOBILE_SHELL__;
  const platform = shell?.getPlatform?.();
  return typeof platform === 'string' ? platform : undefined;
}
