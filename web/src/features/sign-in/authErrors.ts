// The wording of sign-in failures: password and sign-up errors, provider
// errors, and which provider errors are only the user cancelling. The texts
// never tell whether an address is registered.
import { getUserMessage } from '../../backend';

interface ErrorFields {
  message: string;
  code: string;
  status: number | undefined;
  reasons: string[];
}

function fields(error: unknown): ErrorFields {
  const e = (typeof error === 'object' && error !== null ? error : {}) as Record<string, unknown>;
  const message = typeof e.message === 'string' ? e.message : typeof error === 'string' ? error : '';
  const code = typeof e.code === 'string' || typeof e.code === 'number' ? String(e.code) : '';
  const status = typeof e.status === 'number' ? e.status : undefined;
  const reasons = Array.isArray(e.reasons) ? e.reasons.filter((r): r is string => typeof r === 'string') : [];
  return { message: message.toLowerCase(), code, status, reasons };
}

const containsAny = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

export const BREACHED_TEXT = 'This password has appeared in a known data breach. Please choose a different one.';
export const WEAK_TEXT =
  'Password is too weak. Use at least 8 characters with upper- and lower-case letters, a number, and a symbol.';
export const RATE_LIMITED_TEXT = 'Too many attempts. Please wait a moment and try again.';

export function getAuthErrorMessage(error: unknown): string {
  const f = fields(error);
  if (f.reasons.includes('pwned') || containsAny(f.message, ['pwned', 'data breach', 'leaked', 'compromised']))
    return BREACHED_TEXT;
  if (f.code === 'weak_password' || containsAny(f.message, ['weak', 'should be at least', 'does not meet']))
    return WEAK_TEXT;
  if (
    f.status === 429 ||
    containsAny(f.message, ['rate limit', 'too many']) ||
    f.code.includes('rate_limit') ||
    f.code.includes('over_')
  )
    return RATE_LIMITED_TEXT;
  return getUserMessage(error);
}

const OAUTH_PATTERNS: readonly (readonly [readonly string[], string])[] = [
  [
    ['unacceptable audience', 'invalid audience', 'audience in id_token'],
    'Sign-in is not configured correctly for this build. Please contact support.',
  ],
  [['nonce'], 'Sign-in could not be verified on this device. Please contact support.'],
  [
    ['provider not enabled', 'provider is not enabled', 'unsupported provider'],
    'This sign-in method is currently unavailable. Please try another option.',
  ],
  [
    ['email from external provider', 'user email', 'missing email', 'email not provided', 'email not found'],
    'Your sign-in provider did not share an email address. Please try again and choose to share your email, or sign in with an email address instead.',
  ],
];

export function getOAuthErrorMessage(error: unknown): string {
  const f = fields(error);
  for (const [patterns, text] of OAUTH_PATTERNS) if (containsAny(f.message, patterns)) return text;
  const base = getAuthErrorMessage(error);
  return /^\d+$/.test(f.code) ? `${base} (error ${f.code})` : base;
}

const CANCEL_CODES = new Set(['USER_CANCELLED', '12501', '-5', '1001']);

export function isOAuthCancellation(error: unknown): boolean {
  const f = fields(error);
  return CANCEL_CODES.has(f.code) || f.message.includes('cancel');
}
