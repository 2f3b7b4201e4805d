// @vitest-environment node
// When account deletion may go ahead, and which accounts have a password.
import { describe, expect, it } from 'vitest';
import { accountHasPassword, canDeleteAccount, fieldProblem } from './model';

describe('account deletion', () => {
  it.each([
    { name: 'DELETE and a password', i: { confirmation: 'DELETE', hasPassword: true, password: 'x' }, want: true },
    { name: 'lower case', i: { confirmation: 'delete', hasPassword: true, password: 'x' }, want: false },
    { name: 'no password typed', i: { confirmation: 'DELETE', hasPassword: true, password: '' }, want: false },
    { name: 'provider-only account', i: { confirmation: 'DELETE', hasPassword: false, password: '' }, want: true },
    { name: 'trailing space', i: { confirmation: 'DELETE ', hasPassword: false, password: '' }, want: false },
  ])('$name → $want', ({ i, want }) => expect(canDeleteAccount(i)).toBe(want));

  it.each([
    { providers: ['email'], want: true },
    { providers: ['google'], want: false },
    { providers: ['google', 'email'], want: true },
    { providers: undefined, want: true },
  ])('providers $providers → password $want', ({ providers, want }) =>
    expect(accountHasPassword(providers)).toBe(want),
  );
});

describe('dialog fields', () => {
  it.each([
    { v: '   ', o: { max: 2000 }, want: 'This field is required' },
    { v: ' ok ', o: { max: 2000 }, want: null },
    { v: 'x'.repeat(2001), o: { max: 2000 }, want: 'Must be less than 2000 characters' },
    { v: ` ${'x'.repeat(200)} `, o: { max: 200 }, want: null },
    { v: '', o: { max: 2000, required: false }, want: null },
  ])('$o: $v.length characters → $want', ({ v, o, want }) => expect(fieldProblem(v, o)).toBe(want));

  it('steps of only spaces are sent as none', async () => {
    const { optionalText } = await import('./model');
    expect(optionalText('   ')).toBeNull();
    expect(optionalText(' 1. open ')).toBe('1. open');
  });
});
