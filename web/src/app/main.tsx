// Start-up, in order: the platform, the data cache and the periodic clean-up
// at module load; analytics (nothing in this build); crash reporting,
// configured synchronously; then the first render, waiting on nothing. The
// recording navigation guard installs its history listener on import, before
// the router subscribes to history.
import '../first-script';
import './index.css';
import '../features/recording';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { currentPlatform } from '../features/platform';
import { initAnalytics } from '../lib/analytics';
import { buildSettings } from '../lib/buildSettings';
import { initCrashReporting } from '../lib/crashReporting';
import { runPeriodicRecordingCleanup } from '../lib/recordingCleanup';
import { App } from './App';
import { createQueryClient } from './queryClient';

const platform = currentPlatform();
const queryClient = createQueryClient();
runPeriodicRecordingCleanup();
initAnalytics();
initCrashReporting({ dsn: buildSettings.crashDsn, release: buildSettings.release, tags: { platform } });

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App queryClient={queryClient} />
    </StrictMode>,
  );
}
