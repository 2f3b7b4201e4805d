// Which desktop system the engine runs on, read from the web view's platform
// text and user agent, and the microphone privacy page of each system that has one.
import type { Platform } from '../../../lib/platform';
import type { PlatformInfo } from '../types';

type DesktopPlatform = 'desktop-windows' | 'desktop-macos' | 'desktop-linux';

export const MICROPHONE_SETTINGS_URL: Partial<Record<Platform, string>> = {
  'desktop-windows': 'ms-settings:privacy-microphone',
  'desktop-macos': 'x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone',
};

/** What the page shows where the system has no microphone settings page to open. */
export const NO_SETTINGS_PAGE_TEXT = 'This system has no microphone settings page to open';

export function desktopPlatformOf(platformText: string, userAgent: string): DesktopPlatform {
  const p = platformText.toLowerCase();
  const ua = userAgent.toLowerCase();
  if (p.startsWith('mac') || ua.includes('mac os') || ua.includes('macintosh')) return 'desktop-macos';
  if (p.startsWith('win') || ua.includes('windows')) return 'desktop-windows';
  if (p.includes('linux') || ua.includes('linux') || ua.includes('x11')) return 'desktop-linux';
  return 'desktop-macos';
}

const DISPLAY_NAMES: Record<DesktopPlatform, string> = {
  'desktop-windows': 'Windows',
  'desktop-macos': 'macOS',
  'desktop-linux': 'Linux',
};

export function desktopPlatformInfo(
  platformText = typeof navigator === 'undefined' ? '' : navigator.platform,
  userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent,
): PlatformInfo {
  const platform = desktopPlatformOf(platformText, userAgent);
  return {
    platform,
    displayName: DISPLAY_NAMES[platform],
    version: '',
    isFullySupported: true,
    isPartiallySupported: true,
    limitations: [],
  };
}
