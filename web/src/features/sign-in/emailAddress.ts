// The check of an e-mail address typed into the sign-in and sign-up forms.
export const MAX_EMAIL_LENGTH = 255;

const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The description of the "Invalid email" notice, or null for a good address (trimmed). */
export function emailProblem(email: string): string | null {
  const trimmed = email.trim();
  if (trimmed.length > MAX_EMAIL_LENGTH) return 'Email must be less than 255 characters';
  return ADDRESS.test(trimmed) ? null : 'Invalid email address';
}
