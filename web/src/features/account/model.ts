// The account page's decisions.
export function canDeleteAccount(i: { confirmation: string; hasPassword: boolean; password: string }): boolean {
  return i.confirmation === 'DELETE' && (!i.hasPassword || i.password.length > 0);
}

/** An account has a password when its providers include e-mail. */
export function accountHasPassword(providers: unknown): boolean {
  return Array.isArray(providers) ? providers.includes('email') : true;
}

export const FIELD_REQUIRED = 'This field is required';

/** The first failing rule's message for a dialog's text field (trimmed first), or null. */
export function fieldProblem(
  value: string,
  { max, required = true }: { max: number; required?: boolean },
): string | null {
  const text = value.trim();
  if (required && text.length === 0) return FIELD_REQUIRED;
  if (text.length > max) return `Must be less than ${max} characters`;
  return null;
}

/** Steps to reproduce: only spaces means none. */
export const optionalText = (value: string): string | null => (value.trim() ? value.trim() : null);
