// Which platform this page load runs on, decided once from what the window
// carries: the desktop shell's globals with the engine's platform text, the
// mobile shell's global, or nothing (the web site). Pure: the caller reads
// the window (bridge/ does, for the shell's globals).
export const PLATFORMS = [
  'web',
  'desktop-windows',
  'desktop-macos',
  'desktop-linux',
  'mobile-ios',
  'mobile-android',
] as const;
export type Platform = (typeof PLATFORMS)[number];

export interface PlatformSignals {
  /** The desktop shell's internals object (or its page library's global) is present. */
  desktopShell: boolean;
  /** navigator.platform (or what stands for it). */
  platformText: string;
  /** What the mobile shell's global reports, when it is present. */
  mobilePlatform?: string | undefined;
}

export function detectPlatform(signals: PlatformSignals): Platform {
  if (signals.desktopShell) {
    const text = signals.platformText.toLowerCase();
    if (text.startsWith('win')) return 'desktop-windows';
    if (text.startsWith('mac')) return 'desktop-macos';
    if (text.includes('linux')) return 'desktop-linux';
  }
  if (signals.mobilePlatform === 'ios') return 'mobile-ios';
  if (signals.mobilePlatform === 'android') return 'mobile-android';
  return 'web';
}

export interface PlatformState {
  platform: Platform;
  isWeb: boolean;
  isNative: boolean;
  isDesktop: boolean;
  isMobile: boolean;
}

export function platformState(platform: Platform): PlatformState {
  return {
    platform,
    isWeb: platform === 'web',
    isNative: platform !== 'web',
    isDesktop: platform.startsWith('desktop-'),
    isMobile: platform.startsWith('mobile-'),
  };
}
