// The account page's second-factor enrolment: only the strict administrator
// sees it (another staff role does not); an enrolment shows the key, and its
// first code turns the factor on; an administrator with a verified factor is
// told it is on instead.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { toast } from 'sonner';
import * as backend from '../../backend';
import { AuthValueProvider, authStateFor } from '../session';
import { AuthenticatorSettings } from './AuthenticatorSettings';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));
vi.mock('../../backend', async (original) => ({
  ...(await original<typeof backend>()),
  listUserRoles: vi.fn(),
  readAssurance: vi.fn(),
  enrolAuthenticator: vi.fn(),
  confirmAuthenticator: vi.fn(),
}));

function showSettings(roles: string[], assurance: backend.Assurance = { currentLevel: 'aal1', nextLevel: 'aal1' }) {
  vi.mocked(backend.listUserRoles).mockResolvedValue(roles);
  vi.mocked(backend.readAssurance).mockResolvedValue(assurance);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <AuthValueProvider value={authStateFor({ session: { accessToken: 't', user: { id: 'u1' } } })}>
        <AuthenticatorSettings />
      </AuthValueProvider>
    </QueryClientProvider>,
  );
  return client;
}

beforeEach(() => vi.resetAllMocks());

describe('second-factor enrolment on the account page', () => {
  it.each([
    { name: 'a user', roles: [] },
    { name: 'another staff role', roles: ['user', 'moderator'] },
  ])('is hidden for $name', async ({ roles }) => {
    const client = showSettings(roles);
    await waitFor(() => expect(client.getQueryState(backend.queryKeys.account.roles('u1'))?.status).toBe('success'));
    // The cache tells its observers on the next task; let that render happen.
    await act(() => new Promise((settled) => setTimeout(settled, 0)));
    expect(screen.queryByTestId('authenticator-settings')).toBeNull();
  });

  it('enrols an authenticator for the administrator and turns it on with its first code', async () => {
    vi.mocked(backend.enrolAuthenticator).mockResolvedValue({
      factorId: 'f1',
      secret: 'JBSWY3DPEHPK3PXP',
      uri: 'otpauth://totp/Quorvel:a?secret=JBSWY3DPEHPK3PXP',
    });
    vi.mocked(backend.confirmAuthenticator).mockResolvedValue();
    const client = showSettings(['admin']);
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    fireEvent.click(await screen.findByRole('button', { name: 'Set up two-factor authentication' }));
    expect((await screen.findByTestId('authenticator-secret')).textContent).toBe('JBSWY3DPEHPK3PXP');
    fireEvent.change(screen.getByLabelText('Authentication code'), { target: { value: ' 123456 ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Turn on two-factor authentication' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Two-factor authentication is on'));
    expect(backend.confirmAuthenticator).toHaveBeenCalledWith('f1', '123456');
    expect(invalidate).toHaveBeenCalledWith({ queryKey: backend.queryKeys.account.assuranceAll });
  });

  it('keeps the key and the code when the code is refused', async () => {
    vi.mocked(backend.enrolAuthenticator).mockResolvedValue({ factorId: 'f1', secret: 'KEY', uri: 'otpauth://x' });
    vi.mocked(backend.confirmAuthenticator).mockRejectedValue({ code: 'mfa_verification_failed', message: 'no' });
    showSettings(['admin']);
    fireEvent.click(await screen.findByRole('button', { name: 'Set up two-factor authentication' }));
    fireEvent.change(await screen.findByLabelText('Authentication code'), { target: { value: '000000' } });
    fireEvent.click(screen.getByRole('button', { name: 'Turn on two-factor authentication' }));
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Couldn't turn on two-factor authentication", {
        description: "That code didn't match. Check your authenticator and try again.",
      }),
    );
    expect(screen.getByTestId('authenticator-secret').textContent).toBe('KEY');
    expect((screen.getByLabelText('Authentication code') as HTMLInputElement).value).toBe('000000');
  });

  it('says a verified factor is on and offers no second enrolment', async () => {
    showSettings(['admin'], { currentLevel: 'aal2', nextLevel: 'aal2' });
    expect(await screen.findByText(/^On: each sign-in asks for a code/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Set up two-factor authentication' })).toBeNull();
  });
});
