// The feedback dialog's two ways out: a signed-in user's row in `feedback`,
// a signed-out visitor's message through the public contact form (whose
// rate limit answers "Too many messages"), and failures that keep the input.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import * as backend from '../../backend';
import { AuthValueProvider, authStateFor } from '../session';
import { FeedbackDialog } from './SupportDialogs';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));
vi.mock('../../backend', async (original) => ({
  ...(await original<typeof backend>()),
  invokeEdgeFunction: vi.fn(),
}));

const insert = vi.fn();
beforeEach(() => {
  vi.clearAllMocks();
  insert.mockResolvedValue({ error: null });
  vi.spyOn(backend.supabase, 'from').mockReturnValue({ insert } as never);
});

function send(user: { id: string; email: string } | null, message = 'Lovely app') {
  render(
    <AuthValueProvider value={authStateFor({ user })}>
      <FeedbackDialog open onOpenChange={() => {}} />
    </AuthValueProvider>,
  );
  if (!user) fireEvent.change(screen.getByPlaceholderText('Your email'), { target: { value: ' v@example.com ' } });
  fireEvent.change(screen.getByPlaceholderText('Share your thoughts'), { target: { value: message } });
  fireEvent.click(screen.getByRole('button', { name: 'Send Feedback' }));
}

describe('sending feedback', () => {
  it('a signed-in user writes a feedback row', async () => {
    send({ id: 'u1', email: 'ada@example.com' });
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith('Feedback sent', { description: 'Thank you for your feedback!' }),
    );
    expect(insert).toHaveBeenCalledWith({ email: 'ada@example.com', message: 'Lovely app', user_id: 'u1' });
    expect(backend.invokeEdgeFunction).not.toHaveBeenCalled();
  });

  it('a signed-out visitor sends it through the contact form', async () => {
    vi.mocked(backend.invokeEdgeFunction).mockResolvedValue({ success: true });
    send(null);
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith('Feedback sent', { description: 'Thank you for your feedback!' }),
    );
    expect(backend.invokeEdgeFunction).toHaveBeenCalledWith('submit-contact-form', {
      email: 'v@example.com',
      message: 'Lovely app',
      subject: 'App feedback',
    });
    expect(insert).not.toHaveBeenCalled();
  });

  it.each([
    {
      name: 'the rate limit',
      error: new backend.EdgeFunctionError('Too many messages', 429),
      title: 'Too many messages',
      description: 'Please try again tomorrow.',
    },
    {
      name: 'any other failure',
      error: new backend.EdgeFunctionError('boom', 500),
      title: 'Error',
      description: 'Failed to send feedback. Please try again.',
    },
  ])('$name keeps the message and says so', async ({ error, title, description }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.mocked(backend.invokeEdgeFunction).mockRejectedValue(error);
    send(null);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(title, { description }));
    expect((screen.getByPlaceholderText('Share your thoughts') as HTMLTextAreaElement).value).toBe('Lovely app');
  });
});
