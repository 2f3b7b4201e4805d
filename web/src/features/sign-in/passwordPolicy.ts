// The rules for a new password (sign-up, change and reset; never the sign-in
// form), in order: the first that fails gives the message. The minimum counts
// characters; the maximum counts UTF-8 bytes, the limit of the backend's
// password hash, so a password of multi-byte characters is never cut silently.
export const MIN_PASSWORD_CHARS = 8;
export const MAX_PASSWORD_BYTES = 72;
export const POLICY_FALLBACK_TEXT = 'Password does not meet the requirements';
/** The title of the notice that names the failing rule. */
export const POLICY_FAILED_TITLE = 'Password does not meet the requirements';

export interface PasswordRule {
  id: 'min' | 'max' | 'lower' | 'upper' | 'digit' | 'symbol';
  message: string;
  /** The checklist's label; the maximum has none. */
  label?: string;
  test: (password: string) => boolean;
}

const characterCount = (s: string) => Array.from(s).length;
const utf8Length = (s: string) => new TextEncoder().encode(s).length;

export const PASSWORD_RULES: readonly PasswordRule[] = [
  {
    id: 'min',
    message: 'Use at least 8 characters',
    label: 'At least 8 characters',
    test: (p) => characterCount(p) >= MIN_PASSWORD_CHARS,
  },
  { id: 'max', message: 'Use at most 72 characters', test: (p) => utf8Length(p) <= MAX_PASSWORD_BYTES },
  { id: 'lower', message: 'Add a lowercase letter', label: 'One lowercase letter', test: (p) => /[a-z]/.test(p) },
  { id: 'upper', message: 'Add an uppercase letter', label: 'One uppercase letter', test: (p) => /[A-Z]/.test(p) },
  { id: 'digit', message: 'Add a number', label: 'One number', test: (p) => /[0-9]/.test(p) },
  {
    id: 'symbol',
    message: 'Add a symbol',
    label: 'One symbol (e.g. !?@#)',
    test: (p) => /[^A-Za-z0-9]/.test(p),
  },
];

/** The first failing rule's message, or null for a valid password. */
export function passwordProblem(password: string): string | null {
  return PASSWORD_RULES.find((rule) => !rule.test(password))?.message ?? null;
}

/** Why a new password typed twice cannot be set, as a notice's title and description; null when it can. */
export function newPasswordProblem(next: string, confirm: string): { title: string; description: string } | null {
  const problem = passwordProblem(next);
  if (problem) return { title: POLICY_FAILED_TITLE, description: problem };
  if (next !== confirm)
    return { title: 'Passwords do not match', description: 'Please make sure both passwords are the same.' };
  return null;
}

export type PasswordStrength = 'weak' | 'fair' | 'strong';

export function passwordStrength(password: string): PasswordStrength {
  if (passwordProblem(password) !== null) return 'weak';
  return characterCount(password) >= 12 ? 'strong' : 'fair';
}
