// The session as the page's guards see it: the authentication context (a
// signed-in session and its operations), roles, second factor and the route guards.
export {
  AuthProvider,
  AuthValueProvider,
  useAuth,
  authStateFor,
  type AuthState,
  type AuthUser,
  type AuthSession,
  type SessionState,
} from './authContext';
export type { AuthOperations, SignUpDetails } from './authOperations';
export type { OAuthSignInOptions, OAuthProvider } from './oauth/startOAuth';
export { useUserRole, rolesFrom, type UserRoles } from './roles';
export { useMfaAssurance, type MfaAssurance } from './secondFactor';
export { signedInDecision, startDecision } from './guardOrder';
export { RequireSignedIn, RequireStaff, StartRedirect } from './guards';
export { notDurable as sessionDurability } from './vault';
