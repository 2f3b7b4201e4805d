// The engine factory: the desktop engine's module is loaded on first use and
// a new engine made for each desktop platform; no other platform records here.
import { currentPlatform } from '../../platform';
import type { Platform } from '../../../lib/platform';
import type { RecordingEngine } from '../types';

export async function createRecordingEngine(platform: Platform = currentPlatform()): Promise<RecordingEngine> {
  if (platform === 'desktop-windows' || platform === 'desktop-macos' || platform === 'desktop-linux') {
    const { DesktopRecordingEngine } = await import('./DesktopRecordingEngine');
    return new DesktopRecordingEngine();
  }
  throw new Error(`Unsupported platform: ${platform}`);
}
