// Texts a user may read for any backend, auth or page error. Known database
// and auth codes get their own text; raw database text (policy violations and
// the like) never reaches the user.
export const DEFAULT_ERROR_TEXT = 'Something went wrong. Please try again.';

const DATABASE_TEXTS: Record<string, string> = {
  '23505': 'This item already exists.',
  '23503': 'This item is referenced by other data and cannot be modified.',
  '23502': 'A required field is missing.',
  '42501': 'You do not have permission to perform this action.',
  PGRST116: 'The requested item was not found.',
  PGRST301: 'Connection error. Please try again.',
};

const RATE_LIMIT_TEXT = 'Too many attempts. Please wait a moment.';
const TWO_FACTOR_OFF_TEXT = "Two-factor setup isn't switched on for this project yet.";

/** In this order: a message naming a code is matched in table order. */
const AUTH_TEXTS: readonly (readonly [string, string])[] = [
  ['invalid_credentials', 'Invalid email or password.'],
  ['email_not_confirmed', 'Please verify your email address first.'],
  ['user_already_exists', 'An account with this email already exists.'],
  ['weak_password', 'Password is too weak. Use at least 8 characters with mixed case, a number, and a symbol.'],
  ['over_email_send_rate_limit', RATE_LIMIT_TEXT],
  ['over_request_rate_limit', RATE_LIMIT_TEXT],
  ['mfa_verification_failed', "That code didn't match. Check your authenticator and try again."],
  ['mfa_challenge_expired', 'That code expired. Enter the current one.'],
  ['mfa_totp_enroll_not_enabled', TWO_FACTOR_OFF_TEXT],
  ['mfa_totp_verify_not_enabled', TWO_FACTOR_OFF_TEXT],
  ['insufficient_aal', 'Confirm with a code from your authenticator first.'],
  ['too_many_enrolled_mfa_factors', 'This account already has the maximum number of authenticators.'],
];
const AUTH_BY_CODE = new Map(AUTH_TEXTS);
const RATE_LIMIT_CODES = new Set(['over_email_send_rate_limit', 'over_request_rate_limit']);

function field(error: unknown, name: 'code' | 'message'): string | undefined {
  if (typeof error !== 'object' || error === null) return undefined;
  const value = (error as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : undefined;
}

export function getUserMessage(error: unknown, fallback: string = DEFAULT_ERROR_TEXT): string {
  if (error === null || error === undefined) return fallback;
  const code = field(error, 'code');
  const message = field(error, 'message');
  if (code !== undefined) {
    const databaseText = DATABASE_TEXTS[code];
    if (databaseText) return databaseText;
    const authText = AUTH_BY_CODE.get(code);
    if (authText) {
      const wait = RATE_LIMIT_CODES.has(code) ? /after (\d+) seconds?/i.exec(message ?? '') : null;
      return wait ? `Too many attempts. Please wait ${wait[1]} seconds and try again.` : authText;
    }
  }
  if (message) {
    const lower = message.toLowerCase();
    for (const [authCode, text] of AUTH_TEXTS) if (lower.includes(authCode.replaceAll('_', ' '))) return text;
  }
  return fallback;
}

/** The client library's own error classes carry backend text, not text written for the user. */
const LIBRARY_ERROR = /^(Postgrest|Auth|Storage|Functions)/;

/**
 * The trimmed message of an Error the page threw itself, or the fallback.
 * Errors of the client library (a database error is an Error too) and errors
 * carrying a backend code are not the page's own: their text is raw.
 */
export function thrownMessage(error: unknown, fallback: string): string {
  if (!(error instanceof Error) || LIBRARY_ERROR.test(error.name) || field(error, 'code') !== undefined)
    return fallback;
  return error.message.trim() || fallback;
}

/** The error's user text: a known code's text, else the page's own message, else the literal. */
export const userText = (error: unknown, fallback: string) => getUserMessage(error, thrownMessage(error, fallback));

export const isNotFoundError = (error: unknown) => field(error, 'code') === 'PGRST116';

export function throwIfError<T>(response: { data: T; error: unknown }): T {
  if (response.error) throw response.error;
  return response.data;
}
