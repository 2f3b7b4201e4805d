// The page's build settings (backend origin and publishable key shared with
// the core, the page's crash-report DSN, the release name), fixed when the
// page is built (build-settings.ts, injected by Vite's define).
import type { BuildSettings } from '../../build-settings';

export type { BuildSettings };

declare const __QUORVEL_BUILD__: BuildSettings;

export const buildSettings: BuildSettings = __QUORVEL_BUILD__;
