// The screens of mailed links: "/auth/confirm" verifies the link's token once
// and goes on by its type, or says the link did not work; "/reset-password"
// exchanges a reset code once, refuses without a session, and sets the new
// password only under the policy and when both fields match.
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { toast } from 'sonner';
import { supabase } from '../../backend';
import { AuthValueProvider, authStateFor, type AuthState } from '../session';
import { AuthConfirmScreen, INVALID_LINK_TEXT } from './AuthConfirmScreen';
import { RESET_LINK_EXPIRED_TEXT, ResetPasswordScreen } from './ResetPasswordScreen';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

function show(path: string, auth: AuthState = authStateFor()) {
  render(
    <StrictMode>
      <AuthValueProvider value={auth}>
        <MemoryRouter initialEntries={[path]}>
          <Routes>
            <Route path="/auth/confirm" element={<AuthConfirmScreen />} />
            <Route path="/reset-password" element={<ResetPasswordScreen />} />
            <Route path="*" element={null} />
          </Routes>
          <Where />
        </MemoryRouter>
      </AuthValueProvider>
    </StrictMode>,
  );
}
const where = () => screen.getByTestId('where').textContent;
const answer = (error: unknown = null) => ({ data: { user: null, session: null }, error }) as never;

beforeEach(() => {
  vi.restoreAllMocks();
  vi.clearAllMocks();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('/auth/confirm', () => {
  it.each([
    { type: 'signup', lands: '/projects' },
    { type: 'email', lands: '/projects' },
    { type: 'recovery', lands: '/reset-password' },
  ])('a $type link is verified once and goes on to $lands', async ({ type, lands }) => {
    const verify = vi.spyOn(supabase.auth, 'verifyOtp').mockResolvedValue(answer());
    show(`/auth/confirm?token_hash=t1&type=${type}`);
    await waitFor(() => expect(where()).toBe(lands));
    expect(verify.mock.calls).toEqual([[{ token_hash: 't1', type }]]);
  });

  it.each([
    { name: 'a link without its token', path: '/auth/confirm?type=signup', error: null },
    { name: 'a link of an unknown type', path: '/auth/confirm?token_hash=t1&type=other', error: null },
    {
      name: 'a used or expired link',
      path: '/auth/confirm?token_hash=t1&type=signup',
      error: { code: 'otp_expired', message: 'x' },
    },
  ])('$name says it did not work and stays signed out', async ({ path, error }) => {
    const verify = vi.spyOn(supabase.auth, 'verifyOtp').mockResolvedValue(answer(error));
    show(path);
    expect((await screen.findByRole('alert')).textContent).toBe(INVALID_LINK_TEXT);
    expect(verify).toHaveBeenCalledTimes(error ? 1 : 0);
    expect(where()).toBe('/auth/confirm');
    expect(screen.getByRole('link', { name: 'Back to sign in' }).getAttribute('href')).toBe('/auth');
  });
});

describe('/reset-password', () => {
  const signedIn = authStateFor({ user: { id: 'u1', email: 'ada@example.com' } });
  const fill = (next: string, confirm: string) => {
    fireEvent.change(screen.getByLabelText('New Password'), { target: { value: next } });
    fireEvent.change(screen.getByLabelText('Confirm New Password'), { target: { value: confirm } });
    fireEvent.click(screen.getByRole('button', { name: 'Update password' }));
  };

  it('without a session the link has expired', async () => {
    show('/reset-password');
    expect((await screen.findByRole('alert')).textContent).toBe(RESET_LINK_EXPIRED_TEXT);
  });

  it('a failed code exchange says the link has expired, after one exchange', async () => {
    const exchange = vi.spyOn(supabase.auth, 'exchangeCodeForSession').mockResolvedValue(answer({ message: 'bad' }));
    show('/reset-password?code=c1', signedIn);
    expect((await screen.findByRole('alert')).textContent).toBe(RESET_LINK_EXPIRED_TEXT);
    expect(exchange.mock.calls).toEqual([['c1']]);
  });

  it.each([
    {
      name: 'a password against the policy',
      next: 'short',
      confirm: 'short',
      title: 'Password does not meet the requirements',
    },
    { name: 'two different passwords', next: 'Good-pass-12', confirm: 'Good-pass-13', title: 'Passwords do not match' },
  ])('$name changes nothing', async ({ next, confirm, title }) => {
    const update = vi.spyOn(supabase.auth, 'updateUser');
    show('/reset-password', signedIn);
    fill(next, confirm);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(title, expect.anything()));
    expect(update).not.toHaveBeenCalled();
  });

  it('a valid new password is set and the user goes on to projects', async () => {
    const update = vi.spyOn(supabase.auth, 'updateUser').mockResolvedValue(answer());
    show('/reset-password', signedIn);
    fill('Good-pass-12', 'Good-pass-12');
    await waitFor(() => expect(where()).toBe('/projects'));
    expect(update).toHaveBeenCalledWith({ password: 'Good-pass-12' });
    expect(toast.success).toHaveBeenCalledWith('Password updated', {
      description: 'Your password has been changed successfully.',
    });
  });
});
