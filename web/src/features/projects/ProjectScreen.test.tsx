// The project page's New Meeting: refused with a way to resend the
// verification while the e-mail address is unconfirmed, opened otherwise.
import { fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { toast } from 'sonner';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthValueProvider, authStateFor } from '../session';
import { ProjectScreen } from './ProjectScreen';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock('../../backend', async (load) => ({
  ...(await load<typeof import('../../backend')>()),
  useRealtimeSync: () => undefined,
}));
const ok = <T,>(data: T) => ({ data, isSuccess: true, isError: false, error: null });
vi.mock('./useProjectData', () => ({
  useProjectData: () => ({
    project: ok({ id: 'p1', name: 'Apollo', description: null, user_id: 'u1', glossary: [] }),
    meetings: ok([]),
    registers: ok({ decisions: [], actionItems: [], risks: [] }),
    milestones: ok([]),
    alertRows: ok([]),
    context: ok(null),
    snapshots: ok([]),
  }),
}));

const dialog = vi.fn((props: { open: boolean }) => (props.open ? <p>New meeting form</p> : null));

function renderPage(verified: boolean, resend = vi.fn(async () => {})) {
  const user = {
    id: 'u1',
    email: 'ana@example.com',
    ...(verified ? { emailConfirmedAt: '2026-01-01T00:00:00Z' } : {}),
  };
  render(
    <AuthValueProvider value={{ ...authStateFor({ user }), resendVerificationEmail: resend }}>
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter initialEntries={['/projects/p1']}>
          <Routes>
            <Route path="/projects/:projectId" element={<ProjectScreen newMeeting={dialog} />} />
          </Routes>
        </MemoryRouter>
      </QueryClientProvider>
    </AuthValueProvider>,
  );
  return resend;
}

beforeEach(() => vi.clearAllMocks());

describe('New Meeting on the project page', () => {
  it('is refused while the e-mail address is unverified, and its action resends the verification', async () => {
    const resend = renderPage(false);
    fireEvent.click(screen.getByRole('button', { name: 'New Meeting' }));
    expect(screen.queryByText('New meeting form')).toBeNull();
    expect(toast.error).toHaveBeenCalledWith('Email verification required', {
      description: 'Verify your email to create meetings.',
      action: { label: 'Resend', onClick: expect.any(Function) },
    });
    const [, options] = vi.mocked(toast.error).mock.calls[0]! as unknown as [
      string,
      { action: { onClick: () => void } },
    ];
    options.action.onClick();
    expect(resend).toHaveBeenCalledTimes(1);
  });

  it('opens the form for a verified address', () => {
    renderPage(true);
    fireEvent.click(screen.getByRole('button', { name: 'New Meeting' }));
    expect(screen.getByText('New meeting form')).toBeTruthy();
    expect(toast.error).not.toHaveBeenCalled();
  });
});
