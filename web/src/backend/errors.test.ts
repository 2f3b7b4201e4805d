// @vitest-environment node
// Error texts a user reads: database codes, auth codes, wait times, messages.
import { PostgrestError } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { DEFAULT_ERROR_TEXT, getUserMessage, isNotFoundError, throwIfError, thrownMessage, userText } from './errors';

const RATE = 'Too many attempts. Please wait a moment.';

describe('getUserMessage', () => {
  it.each([
    { name: 'no error', error: null, want: 'FB' },
    {
      name: 'unique violation',
      error: { code: '23505', message: 'duplicate key value violates "x"' },
      want: 'This item already exists.',
    },
    {
      name: 'foreign key',
      error: { code: '23503' },
      want: 'This item is referenced by other data and cannot be modified.',
    },
    { name: 'not null', error: { code: '23502' }, want: 'A required field is missing.' },
    {
      name: 'policy refusal hides the raw text',
      error: { code: '42501', message: 'new row violates row-level security policy' },
      want: 'You do not have permission to perform this action.',
    },
    { name: 'no row', error: { code: 'PGRST116' }, want: 'The requested item was not found.' },
    { name: 'bad token', error: { code: 'PGRST301' }, want: 'Connection error. Please try again.' },
    {
      name: 'wrong password',
      error: { code: 'invalid_credentials', message: 'Invalid login credentials' },
      want: 'Invalid email or password.',
    },
    {
      name: 'mail rate limit with seconds',
      error: {
        code: 'over_email_send_rate_limit',
        message: 'For security purposes, you can only request this after 56 seconds.',
      },
      want: 'Too many attempts. Please wait 56 seconds and try again.',
    },
    {
      name: 'request rate limit with one second',
      error: { code: 'over_request_rate_limit', message: 'Try AFTER 1 SECOND' },
      want: 'Too many attempts. Please wait 1 seconds and try again.',
    },
    {
      name: 'rate limit without a number',
      error: { code: 'over_email_send_rate_limit', message: 'Email rate limit exceeded' },
      want: RATE,
    },
    {
      name: 'wait time only for the rate-limit codes',
      error: { code: 'weak_password', message: 'after 5 seconds' },
      want: 'Password is too weak. Use at least 8 characters with mixed case, a number, and a symbol.',
    },
    {
      name: 'two-factor code',
      error: { code: 'mfa_verification_failed' },
      want: "That code didn't match. Check your authenticator and try again.",
    },
    {
      name: 'code named in the message',
      error: new Error('Email not confirmed'),
      want: 'Please verify your email address first.',
    },
    {
      name: 'message matched in table order',
      error: { message: 'insufficient aal; user already exists' },
      want: 'An account with this email already exists.',
    },
    {
      name: 'unknown code and raw text',
      error: { code: '22P02', message: 'invalid input syntax for type uuid' },
      want: 'FB',
    },
    { name: 'a bare string', error: 'boom', want: 'FB' },
  ])('$name', ({ error, want }) => {
    expect(getUserMessage(error, 'FB')).toBe(want);
  });

  it('falls back to the default text', () => {
    expect(getUserMessage(undefined)).toBe(DEFAULT_ERROR_TEXT);
    expect(DEFAULT_ERROR_TEXT).toBe('Something went wrong. Please try again.');
  });
});

describe('the user text of an error', () => {
  it.each([
    {
      name: "the page's own message survives",
      error: new Error('  The file is too large.  '),
      want: 'The file is too large.',
    },
    {
      name: 'a known code wins',
      error: Object.assign(new Error('dup'), { code: '23505' }),
      want: 'This item already exists.',
    },
    { name: 'an empty message', error: new Error('   '), want: 'Could not save.' },
    { name: 'not an Error', error: { message: 'x' }, want: 'Could not save.' },
    {
      name: "a database error's raw text does not",
      error: new PostgrestError({ message: 'permission denied for table x', details: '', hint: '', code: '42P01' }),
      want: 'Could not save.',
    },
  ])('$name', ({ error, want }) => {
    expect(userText(error, 'Could not save.')).toBe(want);
  });

  it('thrownMessage alone', () => {
    expect(thrownMessage(new Error(' Stop '), 'fb')).toBe('Stop');
    expect(thrownMessage(null, 'fb')).toBe('fb');
  });
});

describe('response helpers', () => {
  it('isNotFoundError and throwIfError', () => {
    expect(isNotFoundError({ code: 'PGRST116' })).toBe(true);
    expect(isNotFoundError({ code: '23505' })).toBe(false);
    expect(isNotFoundError(null)).toBe(false);
    expect(throwIfError({ data: [1], error: null })).toEqual([1]);
    const error = { code: '42501', message: 'no' };
    expect(() => throwIfError({ data: null, error })).toThrow(expect.objectContaining(error));
  });
});
