// The session as the page's guards see it: the authentication context (a
// stand-in until sign-in lands), roles, second factor and the route guards.
export {
  AuthProvider,
  AuthValueProvider,
  useAuth,
  type AuthState,
  type AuthUser,
  type AuthSession,
} from './authContext';
export { useUserRole, useMfaAssurance, rolesFrom } from './roles';
export { signedInDecision, startDecision } from './guardOrder';
export { RequireSignedIn, RequireStaff, StartRedirect } from './guards';
