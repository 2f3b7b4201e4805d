// The second factor as the guards read it: the access token's level as the
// cache key, when a session must answer a challenge, the previous answer kept
// while a changed level is read, the user's roles from the backend (a failed
// read is the single role "user"), and the challenge screen verifying six
// digits at once.
import { useState, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import * as backend from '../../backend';
import { AuthValueProvider, authStateFor, type AuthState } from './authContext';
import { useUserRole } from './roles';
import { SecondFactorScreen } from './SecondFactorScreen';
import { assuranceFlags, tokenLevelKey, useMfaAssurance } from './secondFactor';

vi.mock('../../backend', async (original) => ({
  ...(await original<typeof backend>()),
  readAssurance: vi.fn(),
  listUserRoles: vi.fn(),
  verifyWithAuthenticator: vi.fn(),
}));

const b64url = (value: unknown) =>
  btoa(JSON.stringify(value)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const token = (claims: unknown) => `h.${b64url(claims)}.sig`;

describe('tokenLevelKey', () => {
  it.each([
    { name: 'an aal2 token', t: token({ sub: 'u1', aal: 'aal2' }), want: 'aal2' },
    { name: 'an aal1 token', t: token({ sub: 'u1', aal: 'aal1' }), want: 'aal1' },
    { name: 'a token without the claim', t: token({ sub: 'u1' }), want: 'aal1' },
    { name: 'an unknown level', t: token({ aal: 'aal3' }), want: 'aal1' },
    // base64url without padding and with "-"/"_" in place of "+"/"/" still decodes.
    { name: 'a part that needs padding', t: token({ aal: 'aal2', n: '??>' }), want: 'aal2' },
    { name: 'an unreadable token keys on itself', t: 'not-a-token', want: 'not-a-token' },
    { name: 'a middle part that is not JSON', t: 'h.bm90IGpzb24.sig', want: 'h.bm90IGpzb24.sig' },
  ])('$name → $want', ({ t, want }) => expect(tokenLevelKey(t)).toBe(want));

  it.each([
    { current: 'aal1', next: 'aal1', challenge: false, verified: false },
    { current: 'aal1', next: 'aal2', challenge: true, verified: true },
    { current: 'aal2', next: 'aal2', challenge: false, verified: true },
  ] as const)('$current → $next: challenge $challenge', ({ current, next, challenge, verified }) => {
    expect(assuranceFlags({ currentLevel: current, nextLevel: next })).toEqual({
      needsChallenge: challenge,
      hasVerifiedFactor: verified,
    });
  });
});

/** Renders a hook under an authentication state the test can change. */
function withAuth<T>(hook: () => T, initial: AuthState) {
  let setAuth: (next: AuthState) => void = () => {};
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  function Wrapper({ children }: { children: ReactNode }) {
    const [auth, set] = useState(initial);
    setAuth = set;
    return (
      <QueryClientProvider client={client}>
        <AuthValueProvider value={auth}>{children}</AuthValueProvider>
      </QueryClientProvider>
    );
  }
  const rendered = renderHook(hook, { wrapper: Wrapper });
  return { ...rendered, client, set: (next: AuthState) => act(() => setAuth(next)) };
}

const signedIn = (userId: string, aal: string) =>
  authStateFor({ session: { accessToken: token({ sub: userId, aal }), user: { id: userId } } });

beforeEach(() => vi.resetAllMocks());

describe('useMfaAssurance', () => {
  it("keeps the user's previous answer while a changed level is read, never another user's", async () => {
    let answerAal2: (a: backend.Assurance) => void = () => {};
    vi.mocked(backend.readAssurance)
      .mockResolvedValueOnce({ currentLevel: 'aal1', nextLevel: 'aal2' })
      .mockImplementationOnce(() => new Promise((resolve) => (answerAal2 = resolve)))
      .mockReturnValueOnce(new Promise(() => {}));
    const hook = withAuth(useMfaAssurance, signedIn('u1', 'aal1'));
    expect(hook.result.current.loading).toBe(true);
    await waitFor(() => expect(hook.result.current).toMatchObject({ loading: false, needsChallenge: true }));

    hook.set(signedIn('u1', 'aal2'));
    await waitFor(() => expect(backend.readAssurance).toHaveBeenCalledTimes(2));
    expect(hook.result.current).toMatchObject({ loading: false, needsChallenge: true });
    act(() => answerAal2({ currentLevel: 'aal2', nextLevel: 'aal2' }));
    await waitFor(() => expect(hook.result.current).toMatchObject({ currentLevel: 'aal2', needsChallenge: false }));

    hook.set(signedIn('u2', 'aal1'));
    await waitFor(() => expect(hook.result.current).toMatchObject({ loading: true, needsChallenge: false }));
  });

  it('asks nothing again for a new token at the same level', async () => {
    vi.mocked(backend.readAssurance).mockResolvedValue({ currentLevel: 'aal1', nextLevel: 'aal1' });
    const hook = withAuth(useMfaAssurance, signedIn('u1', 'aal1'));
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    hook.set(authStateFor({ session: { accessToken: token({ sub: 'u1', aal: 'aal1', iat: 2 }), user: { id: 'u1' } } }));
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    expect(backend.readAssurance).toHaveBeenCalledTimes(1);
  });
});

describe('useUserRole', () => {
  it.each([
    { name: 'no row', read: () => Promise.resolve([]), want: { roles: ['user'], isStaff: false, isAdmin: false } },
    {
      name: 'a staff role',
      read: () => Promise.resolve(['user', 'moderator']),
      want: { isStaff: true, isAdmin: false },
    },
    { name: 'the administrator', read: () => Promise.resolve(['admin']), want: { isStaff: true, isAdmin: true } },
    {
      name: 'a failed read',
      read: () => Promise.reject(new Error('offline')),
      want: { roles: ['user'], isStaff: false, isAdmin: false },
    },
  ])('$name', async ({ read, want }) => {
    vi.mocked(backend.listUserRoles).mockImplementation(read);
    const hook = withAuth(useUserRole, authStateFor({ user: { id: 'u1' } }));
    expect(hook.result.current.loading).toBe(true);
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    expect(hook.result.current).toMatchObject(want);
    expect(backend.listUserRoles).toHaveBeenCalledWith('u1');
  });

  it('reads nothing without a user', () => {
    const hook = withAuth(useUserRole, authStateFor({ user: null }));
    expect(hook.result.current).toMatchObject({ roles: ['user'], isStaff: false, loading: false });
    expect(backend.listUserRoles).not.toHaveBeenCalled();
  });
});

describe('the second-factor screen', () => {
  function showScreen() {
    const client = new QueryClient();
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    render(
      <QueryClientProvider client={client}>
        <AuthValueProvider value={authStateFor({ user: { id: 'u1' } })}>
          <SecondFactorScreen />
        </AuthValueProvider>
      </QueryClientProvider>,
    );
    return { field: screen.getByLabelText('Six-digit authentication code') as HTMLInputElement, invalidate };
  }

  it('verifies six digits at once and refreshes every cached query', async () => {
    vi.mocked(backend.verifyWithAuthenticator).mockResolvedValue();
    const { field, invalidate } = showScreen();
    fireEvent.change(field, { target: { value: '12 3-45' } });
    expect(field.value).toBe('12345');
    expect(backend.verifyWithAuthenticator).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '1234567' } });
    await waitFor(() => expect(invalidate).toHaveBeenCalledWith());
    expect(backend.verifyWithAuthenticator).toHaveBeenCalledTimes(1);
    expect(backend.verifyWithAuthenticator).toHaveBeenCalledWith('123456');
  });

  it.each([
    {
      name: 'a wrong code',
      error: { code: 'mfa_verification_failed', message: 'Invalid TOTP code entered' },
      text: "That code didn't match. Check your authenticator and try again.",
    },
    {
      name: 'no authenticator',
      error: new Error(backend.NO_AUTHENTICATOR_TEXT),
      text: 'No authenticator is set up for this account.',
    },
  ])('$name shows its text and clears the field', async ({ error, text }) => {
    vi.mocked(backend.verifyWithAuthenticator).mockRejectedValue(error);
    const { field, invalidate } = showScreen();
    fireEvent.change(field, { target: { value: '654321' } });
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', text);
    expect(field.value).toBe('');
    expect(invalidate).not.toHaveBeenCalled();
  });
});
