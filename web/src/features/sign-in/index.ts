// Signing in: the "/auth" screen, the password policy and the wording of
// sign-in failures.
export { SignInScreen } from './SignInScreen';
export {
  PASSWORD_RULES,
  passwordProblem,
  newPasswordProblem,
  passwordStrength,
  POLICY_FALLBACK_TEXT,
  MIN_PASSWORD_CHARS,
  MAX_PASSWORD_BYTES,
  type PasswordStrength,
} from './passwordPolicy';
export { PasswordChecklist } from './PasswordChecklist';
export { getAuthErrorMessage, getOAuthErrorMessage, isOAuthCancellation } from './authErrors';
export { emailProblem } from './emailAddress';
export { AuthConfirmScreen } from './AuthConfirmScreen';
export { ResetPasswordScreen } from './ResetPasswordScreen';
