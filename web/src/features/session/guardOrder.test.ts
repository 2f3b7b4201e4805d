// @vitest-environment node
// The signed-in guard's order and where "/" leads.
import { describe, expect, it } from 'vitest';
import { signedInDecision, startDecision, type GuardInputs } from './guardOrder';
import { rolesFrom } from './roles';

const base: GuardInputs = {
  authLoading: false,
  hasUser: true,
  mfaLoading: false,
  sessionUnverified: false,
  needsChallenge: false,
};

describe('signedInDecision', () => {
  it.each([
    {
      name: 'auth loading wins over everything',
      i: { authLoading: true, hasUser: false, sessionUnverified: true },
      want: 'loading',
    },
    { name: 'a user whose second factor loads', i: { mfaLoading: true, needsChallenge: true }, want: 'loading' },
    {
      name: 'second factor loading without a user does not wait',
      i: { hasUser: false, mfaLoading: true },
      want: 'sign-in',
    },
    { name: 'held but unconfirmed credentials', i: { hasUser: false, sessionUnverified: true }, want: 'reconnecting' },
    { name: 'no user', i: { hasUser: false }, want: 'sign-in' },
    { name: 'a verified factor at aal1', i: { needsChallenge: true }, want: 'challenge' },
    { name: 'a user', i: {}, want: 'page' },
  ] as const)('$name → $want', ({ i, want }) => {
    expect(signedInDecision({ ...base, ...i })).toBe(want);
  });

  it.each([
    { i: { authLoading: true, hasUser: false, sessionUnverified: false }, want: 'loading' },
    { i: { authLoading: false, hasUser: true, sessionUnverified: true }, want: 'projects' },
    { i: { authLoading: false, hasUser: false, sessionUnverified: true }, want: 'reconnecting' },
    { i: { authLoading: false, hasUser: false, sessionUnverified: false }, want: 'sign-in' },
  ])('startDecision $i → $want', ({ i, want }) => expect(startDecision(i)).toBe(want));

  it('counts every role but "user" as staff and no row as the single role "user"', () => {
    expect(rolesFrom([])).toEqual({ roles: ['user'], isAdmin: false, isStaff: false });
    expect(rolesFrom(['moderator'])).toMatchObject({ isAdmin: false, isStaff: true });
    expect(rolesFrom(['user', 'admin'])).toMatchObject({ isAdmin: true, isStaff: true });
  });
});
