// @vitest-environment node
// The new-password policy at its character and byte boundaries, and the
// wording of sign-in failures.
import { describe, expect, it } from 'vitest';
import { getAuthErrorMessage, getOAuthErrorMessage, isOAuthCancellation } from './authErrors';
import { emailProblem } from './emailAddress';
import { newPasswordProblem, passwordProblem, passwordStrength } from './passwordPolicy';

const valid = (n: number) => 'Aa1!' + 'x'.repeat(n - 4);

describe('password policy', () => {
  it.each([
    { name: '7 characters', pw: valid(7), want: 'Use at least 8 characters' },
    { name: '8 characters', pw: valid(8), want: null },
    { name: '72 ASCII characters', pw: valid(72), want: null },
    { name: '73 ASCII characters', pw: valid(73), want: 'Use at most 72 characters' },
    // "é" is one character of two bytes: 36 of them plus "Aa1!" are 40 characters but 76 bytes.
    { name: '40 characters of 76 bytes', pw: 'Aa1!' + 'é'.repeat(36), want: 'Use at most 72 characters' },
    { name: '8 characters of multi-byte letters', pw: 'Aa1!' + '😀'.repeat(4), want: null },
    { name: '7 characters although 16 bytes', pw: 'Aa1!' + '😀'.repeat(3), want: 'Use at least 8 characters' },
    { name: 'no lower case', pw: 'AAAA1111!', want: 'Add a lowercase letter' },
    { name: 'no upper case', pw: 'aaaa1111!', want: 'Add an uppercase letter' },
    { name: 'no digit', pw: 'Aaaaaaaa!', want: 'Add a number' },
    { name: 'no symbol', pw: 'Aaaaaaa1', want: 'Add a symbol' },
    { name: 'first failing rule wins', pw: 'abc', want: 'Use at least 8 characters' },
  ])('$name → $want', ({ pw, want }) => expect(passwordProblem(pw)).toBe(want));

  it.each([
    { pw: 'short', want: 'weak' },
    { pw: valid(10), want: 'fair' },
    { pw: valid(11), want: 'fair' },
    { pw: valid(12), want: 'strong' },
  ])('strength of $pw is $want', ({ pw, want }) => expect(passwordStrength(pw)).toBe(want));

  // A new password typed twice: the policy is checked before the two are compared.
  const policy = (description: string) => ({ title: 'Password does not meet the requirements', description });
  const mismatch = { title: 'Passwords do not match', description: 'Please make sure both passwords are the same.' };
  it.each([
    { name: 'valid and equal', next: valid(9), confirm: valid(9), want: null },
    { name: 'valid but different', next: valid(9), confirm: valid(10), want: mismatch },
    { name: 'equal but weak', next: 'abc', confirm: 'abc', want: policy('Use at least 8 characters') },
    { name: 'weak and different', next: 'aaaa1111!', confirm: 'x', want: policy('Add an uppercase letter') },
    { name: 'over 72 bytes and equal', next: valid(73), confirm: valid(73), want: policy('Use at most 72 characters') },
    { name: 'valid, confirmation empty', next: valid(8), confirm: '', want: mismatch },
  ])('new password $name', ({ next, confirm, want }) => expect(newPasswordProblem(next, confirm)).toEqual(want));
});

describe('sign-in failure wording', () => {
  it.each([
    { name: 'breached by reason', e: { message: 'x', reasons: ['pwned'] }, want: /known data breach/ },
    { name: 'breached by message', e: { message: 'Password is LEAKED' }, want: /known data breach/ },
    { name: 'weak by code', e: { message: 'x', code: 'weak_password' }, want: /too weak/ },
    { name: 'rate limited by status', e: { message: 'x', status: 429 }, want: /^Too many attempts/ },
    { name: 'rate limit in message', e: { message: 'Email rate limit exceeded' }, want: /^Too many attempts/ },
    {
      name: 'wrong password',
      e: { message: 'Invalid login credentials', code: 'invalid_credentials' },
      want: /^Invalid email or password/,
    },
  ])('$name', ({ e, want }) => expect(getAuthErrorMessage(e)).toMatch(want));

  it.each([
    { e: { message: 'Unacceptable audience in id_token' }, want: /not configured correctly/ },
    { e: { message: 'Nonces mismatch' }, want: /could not be verified/ },
    { e: { message: 'Unsupported provider: provider is not enabled' }, want: /currently unavailable/ },
    { e: { message: 'Error getting user email from external provider' }, want: /did not share an email/ },
    { e: { message: 'Too many requests', code: '429' }, want: /\(error 429\)$/ },
  ])('provider error $e.message', ({ e, want }) => expect(getOAuthErrorMessage(e)).toMatch(want));

  it.each([
    { e: { message: 'Cancelled by user' }, want: true },
    { e: { message: 'x', code: '1001' }, want: true },
    { e: { message: 'x', code: 'USER_CANCELLED' }, want: true },
    { e: { message: 'Failed to open' }, want: false },
  ])('cancellation $e', ({ e, want }) => expect(isOAuthCancellation(e)).toBe(want));

  it.each([
    { email: ' ann@example.com ', want: null },
    { email: 'ann@example', want: 'Invalid email address' },
    { email: `${'a'.repeat(250)}@x.com`, want: 'Email must be less than 255 characters' },
  ])('address $email', ({ email, want }) => expect(emailProblem(email)).toBe(want));
});
