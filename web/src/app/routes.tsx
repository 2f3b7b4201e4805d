// The route table of the desktop build. Every screen loads lazily behind the
// loading screen, inside an error boundary that resets when the path changes.
import { Suspense, type ComponentType, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router';
import { AppLayout } from '../features/layout';
import { LoadingScreen } from '../components/LoadingScreen';
import { RequireSignedIn, RequireStaff, StartRedirect } from '../features/session';
import { UploadQueueIndicator } from '../features/uploads';
import { NotFound } from './errors/NotFound';
import { RouteErrorBoundary } from './errors/RouteErrorBoundary';
import { lazyWithRetry } from './lazyWithRetry';
import type * as Screens from './screens';

const screen = (name: keyof typeof Screens) =>
  lazyWithRetry<object>(() => import('./screens').then((m) => ({ default: m[name] as ComponentType<object> })));

const SignIn = screen('SignInScreen');
const AuthConfirm = screen('AuthConfirmScreen');
const Projects = screen('ProjectsScreen');
const Project = screen('ProjectScreen');
const Meeting = screen('MeetingScreen');
const Reports = screen('ReportsScreen');
const Profile = screen('ProfileScreen');
const AccessDenied = screen('AccessDeniedScreen');
const ResetPassword = screen('ResetPasswordScreen');
const Help = screen('HelpScreen');
const Faq = screen('FaqScreen');
const Contact = screen('ContactScreen');
const Cookies = screen('CookiesScreen');
const PrivacyPolicy = screen('PrivacyPolicyScreen');
const TermsOfService = screen('TermsOfServiceScreen');
const AccountDeletion = screen('AccountDeletionScreen');
const Admin = screen('AdminScreen');

type Guard = 'none' | 'signed-in' | 'staff';

function Page({ name, guard = 'none', children }: { name: string; guard?: Guard; children: ReactNode }) {
  const { pathname } = useLocation();
  const content = <Suspense fallback={<LoadingScreen />}>{children}</Suspense>;
  return (
    <RouteErrorBoundary pageName={name} resetKey={pathname}>
      {guard === 'signed-in' ? (
        <RequireSignedIn>{content}</RequireSignedIn>
      ) : guard === 'staff' ? (
        <RequireStaff>{content}</RequireStaff>
      ) : (
        content
      )}
    </RouteErrorBoundary>
  );
}

const page = (name: string, Screen: ComponentType<object>, guard: Guard = 'none') => (
  <Page name={name} guard={guard}>
    <Screen />
  </Page>
);

/** The signed-in screens: one guard, then the application layout around the screen. */
function SignedIn() {
  return (
    <RequireSignedIn>
      <AppLayout aboveContent={<UploadQueueIndicator />} />
    </RequireSignedIn>
  );
}

/** The entry document's own path means "/" (query and fragment kept). */
function EntryDocument() {
  const { search, hash } = useLocation();
  return <Navigate to={{ pathname: '/', search, hash }} replace />;
}

/** Paths of the web site's free tools, sent to "/" on the desktop. */
export const TOOL_PATHS = ['/tools', '/tools/*'];

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<StartRedirect />} />
      {/* The shell opens the document by its file name. */}
      <Route path="/index.html" element={<EntryDocument />} />
      <Route path="/auth" element={page('Sign in', SignIn)} />
      <Route path="/auth/confirm" element={page('Confirm sign-in', AuthConfirm)} />
      <Route element={<SignedIn />}>
        <Route path="/projects" element={page('Projects', Projects)} />
        <Route path="/projects/:projectId" element={page('Project', Project)} />
        <Route path="/projects/:projectId/meetings/:meetingId" element={page('Meeting', Meeting)} />
        <Route path="/reports" element={page('Reports', Reports)} />
        <Route path="/profile" element={page('Profile', Profile)} />
      </Route>
      <Route path="/access-denied" element={page('Access denied', AccessDenied)} />
      <Route path="/reset-password" element={page('Reset password', ResetPassword)} />
      <Route path="/help" element={page('Help', Help)} />
      <Route path="/faq" element={page('FAQ', Faq)} />
      <Route path="/contact" element={page('Contact', Contact)} />
      <Route path="/cookies" element={page('Cookies', Cookies)} />
      <Route path="/privacy-policy" element={page('Privacy policy', PrivacyPolicy)} />
      <Route path="/terms-of-service" element={page('Terms of service', TermsOfService)} />
      <Route path="/account-deletion" element={page('Account deletion', AccountDeletion)} />
      <Route path="/terms" element={<Navigate to="/terms-of-service" replace />} />
      <Route path="/tos" element={<Navigate to="/terms-of-service" replace />} />
      {TOOL_PATHS.map((path) => (
        <Route key={path} path={path} element={<Navigate to="/" replace />} />
      ))}
      <Route path="/admin/*" element={page('Admin', Admin, 'staff')} />
      <Route path="*" element={<NotFound />} />
    </Routes>
  );
}
