// Where the user lands around a sign-in and a sign-out: the signed-in guard
// remembers the page it leaves only when the session was lost, never after a
// sign-out that was asked for; the sign-in screen sends a signed-in user on
// exactly once, so neither a repeated session announcement nor the late
// answer of the password request moves a user who has already gone on.
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from 'react-router';
import { INTENDED_PATH_KEY } from '../../lib/safePath';
import { PlatformProvider } from '../platform';
import { SignInScreen } from '../sign-in';
import { AuthValueProvider, authStateFor, type AuthState } from './authContext';
import { supabase } from '../../backend';
import { useAuthOperations } from './authOperations';
import { RequireSignedIn } from './guards';
import { clearSignOutRequested, signOutWasRequested } from './signOutIntent';

const USER = { id: 'u1', email: 'ada@example.com', emailConfirmedAt: '2026-01-01T00:00:00Z' };

/** The current path, and a way for the test to move the user on as a link would. */
function Where() {
  const { pathname, search } = useLocation();
  const navigate = useNavigate();
  return (
    <>
      <output data-testid="where">{pathname + search}</output>
      <button type="button" onClick={() => void navigate('/reports')}>
        go on
      </button>
    </>
  );
}

/** The page between the given authentication states, as the test sets them. */
function harness(initial: AuthState, start: string) {
  let setAuth: (next: AuthState) => void = () => {};
  function Shell() {
    const [auth, set] = useState(initial);
    setAuth = set;
    return (
      <AuthValueProvider value={auth}>
        <PlatformProvider>
          <MemoryRouter initialEntries={[start]}>
            <Routes>
              <Route path="/auth" element={<SignInScreen />} />
              <Route path="/projects/:id" element={<RequireSignedIn>project page</RequireSignedIn>} />
              <Route path="*" element={null} />
            </Routes>
            <Where />
          </MemoryRouter>
        </PlatformProvider>
      </AuthValueProvider>
    );
  }
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <Shell />
    </QueryClientProvider>,
  );
  return { set: (next: AuthState) => act(() => setAuth(next)) };
}

const where = () => screen.getByTestId('where').textContent;

beforeEach(() => sessionStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('the signed-in guard on leaving a page', () => {
  it.each([
    {
      name: 'a lost session keeps the page for the next sign-in',
      signOutRequested: false,
      kept: '/projects/p1?tab=files',
    },
    { name: 'a sign-out that was asked for keeps nothing', signOutRequested: true, kept: null },
  ])('$name', async ({ signOutRequested, kept }) => {
    const page = harness(authStateFor({ user: USER }), '/projects/p1?tab=files');
    expect(await screen.findByText('project page')).toBeTruthy();
    page.set(authStateFor({ user: null, signOutRequested }));
    await waitFor(() => expect(where()).toBe('/auth'));
    expect(sessionStorage.getItem(INTENDED_PATH_KEY)).toBe(kept);
  });

  it('a sign-out that was asked for drops a page remembered earlier', async () => {
    sessionStorage.setItem(INTENDED_PATH_KEY, '/projects/old');
    const page = harness(authStateFor({ user: USER }), '/projects/p1');
    page.set(authStateFor({ user: null, signOutRequested: true }));
    await waitFor(() => expect(where()).toBe('/auth'));
    expect(sessionStorage.getItem(INTENDED_PATH_KEY)).toBeNull();
    // The next sign-in starts on projects, not on either old page.
    page.set(authStateFor({ user: USER }));
    await waitFor(() => expect(where()).toBe('/projects'));
  });
});

describe('the sign-in screen sending a signed-in user on', () => {
  it('goes to the remembered page once; a repeated announcement of the user does not override it', async () => {
    sessionStorage.setItem(INTENDED_PATH_KEY, '/projects/p1');
    const page = harness(authStateFor({ user: null }), '/auth');
    page.set(authStateFor({ user: USER }));
    await waitFor(() => expect(where()).toBe('/projects/p1'));
    page.set(authStateFor({ user: { ...USER } }));
    page.set(authStateFor({ user: { ...USER } }));
    expect(where()).toBe('/projects/p1');
  });

  it('a password sign-in whose answer settles after the user moved on leaves the user where they are', async () => {
    let settle: () => void = () => {};
    const signIn = vi.fn(() => new Promise<void>((resolve) => (settle = resolve)));
    const page = harness(authStateFor({ user: null, signIn }), '/auth');
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: USER.email } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    expect(signIn).toHaveBeenCalledWith(USER.email, 'secret');
    // The session arrives before the request's own checks have answered.
    page.set(authStateFor({ user: USER, signIn }));
    await waitFor(() => expect(where()).toBe('/projects'));
    fireEvent.click(screen.getByRole('button', { name: 'go on' }));
    expect(where()).toBe('/reports');
    await act(async () => settle());
    expect(where()).toBe('/reports');
  });
});

describe('the sign-outs the page asks for', () => {
  it.each(['signOut', 'signOutAllDevices'] as const)(
    '%s is known as asked for before the backend ends the session',
    async (operation) => {
      clearSignOutRequested();
      const seen: boolean[] = [];
      vi.spyOn(supabase.auth, 'signOut').mockImplementation(() => {
        seen.push(signOutWasRequested());
        return Promise.resolve({ error: null });
      });
      const { result } = renderHook(() => useAuthOperations(USER));
      await result.current[operation]();
      expect(seen).toEqual([true]);
    },
  );
});
