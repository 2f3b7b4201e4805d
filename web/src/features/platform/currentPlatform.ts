// The platform of this page load, decided once from the window's globals.
import { hasDesktopShell, mobileShellPlatform } from '../../bridge';
import { detectPlatform, type Platform } from '../../lib/platform';

let decided: Platform | undefined;

export function currentPlatform(): Platform {
  decided ??= detectPlatform({
    desktopShell: hasDesktopShell(),
    platformText: typeof navigator === 'undefined' ? '' : navigator.platform,
    mobilePlatform: mobileShellPlatform(),
  });
  return decided;
}
