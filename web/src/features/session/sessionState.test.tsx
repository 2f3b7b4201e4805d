// The sign-in completion runs once per signed-in session: the client repeats
// "signed in" (each time the window is shown again, and on refreshes) without
// a second completion; a restored session is no sign-in; after a sign-out the
// next sign-in completes again.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { supabase, type Session } from '../../backend';
import { useSessionState } from './useSessionState';

type Listener = (event: string, session: Session | null) => void;

const sessionOf = (userId: string) =>
  ({
    access_token: `token-${userId}`,
    user: { id: userId, app_metadata: {}, user_metadata: {} },
  }) as unknown as Session;

afterEach(() => vi.restoreAllMocks());

function watchSessions() {
  let listener: Listener = () => {};
  let current: Session | null = null;
  vi.spyOn(supabase.auth, 'onAuthStateChange').mockImplementation((callback) => {
    listener = callback as unknown as Listener;
    return { data: { subscription: { id: 's', callback: () => {}, unsubscribe: () => {} } } } as never;
  });
  vi.spyOn(supabase.auth, 'getSession').mockImplementation(
    async () => ({ data: { session: current }, error: null }) as never,
  );
  const onSignedIn = vi.fn();
  const client = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const hook = renderHook(() => useSessionState({ onSignedIn }), { wrapper });
  const emit = (event: string, session: Session | null) =>
    act(() => {
      current = session;
      listener(event, session);
    });
  return { hook, emit, onSignedIn };
}

describe('the sign-in completion', () => {
  it('runs once per signed-in session, again after a sign-out, never for a restore or a refresh', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { hook, emit, onSignedIn } = watchSessions();
    emit('INITIAL_SESSION', sessionOf('u1'));
    await waitFor(() => expect(hook.result.current.user?.id).toBe('u1'));
    expect(onSignedIn).not.toHaveBeenCalled();

    emit('SIGNED_IN', sessionOf('u1'));
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1));
    emit('SIGNED_IN', sessionOf('u1'));
    emit('TOKEN_REFRESHED', sessionOf('u1'));
    emit('SIGNED_IN', sessionOf('u1'));
    // Each announcement is published on the next task; the last one has been once the state shows it.
    await act(() => new Promise((settled) => setTimeout(settled, 0)));
    expect(onSignedIn).toHaveBeenCalledTimes(1);

    emit('SIGNED_OUT', null);
    await waitFor(() => expect(hook.result.current.user).toBeNull());
    emit('SIGNED_IN', sessionOf('u1'));
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(2));
    expect(onSignedIn.mock.calls.map(([s]) => (s as Session).user.id)).toEqual(['u1', 'u1']);
  });
});
