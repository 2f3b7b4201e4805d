// The providers around every screen, outermost first.
import { useEffect, useState } from 'react';
import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { Provider as TooltipProvider } from '@radix-ui/react-tooltip';
import { HelmetProvider } from 'react-helmet-async';
import { BrowserRouter, useLocation } from 'react-router';
import { Toaster } from 'sonner';
import { ConnectivityProvider } from '../features/connectivity';
import { PlatformProvider } from '../features/platform';
import { OrphanedRecordingPrompt, RecordingNavigationGuard } from '../features/recording';
import { AuthProvider } from '../features/session';
import { ErrorBoundary } from './errors/ErrorBoundary';
import { Frame } from './Frame';
import { createQueryClient } from './queryClient';
import { ThemeProvider } from './theme';

function ScrollToTop() {
  const { pathname } = useLocation();
  useEffect(() => window.scrollTo(0, 0), [pathname]);
  return null;
}

export function App({ queryClient }: { queryClient?: QueryClient }) {
  const [client] = useState(() => queryClient ?? createQueryClient());
  return (
    <ErrorBoundary>
      <HelmetProvider>
        <QueryClientProvider client={client}>
          <ThemeProvider defaultTheme="dark">
            <TooltipProvider>
              {/* The page is left-to-right only: a fixed direction spares the toaster a
                  computed-style read (a forced style pass) on each of its renders. */}
              <Toaster position="bottom-right" dir="ltr" />
              <BrowserRouter>
                <ScrollToTop />
                <OrphanedRecordingPrompt />
                <RecordingNavigationGuard />
                <ConnectivityProvider>
                  <PlatformProvider>
                    <AuthProvider>
                      <Frame />
                    </AuthProvider>
                  </PlatformProvider>
                </ConnectivityProvider>
              </BrowserRouter>
            </TooltipProvider>
          </ThemeProvider>
        </QueryClientProvider>
      </HelmetProvider>
    </ErrorBoundary>
  );
}
