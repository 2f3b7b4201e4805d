import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AuthValueProvider, authStateFor, type AuthState } from '../session';
import type { QueueStats, UploadQueueInterface } from './types';
import { UploadQueueIndicator } from './UploadQueueIndicator';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const auth = (id: string | null): AuthState =>
  authStateFor(
    id
      ? { user: { id } as AuthState['user'], session: { accessToken: 't', user: { id } } as AuthState['session'] }
      : {},
  );

function fakeQueue(byUser: Record<string, QueueStats>) {
  const listeners = new Set<(s: QueueStats) => void>();
  const queue = {
    enqueue: vi.fn(),
    getStats: vi.fn(
      async (userId?: string) => byUser[userId ?? ''] ?? { pending: 0, uploading: 0, failed: 0, total: 0 },
    ),
    getFailedEntries: vi.fn(async (userId?: string) =>
      Array.from({ length: byUser[userId ?? '']?.failed ?? 0 }, (_, i) => ({
        id: `e${i}`,
        meetingId: 'm',
        fileName: 'f',
        errorMessage: null,
      })),
    ),
    retry: vi.fn(async () => {}),
    cancel: vi.fn(async (_id: string) => {}),
    onChange: vi.fn((cb: (s: QueueStats) => void) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    }),
    cancelForMeetings: vi.fn(async () => 0),
  } satisfies UploadQueueInterface;
  return { queue, push: (s: QueueStats) => listeners.forEach((cb) => cb(s)) };
}

const wrap = (user: string | null) =>
  function Wrapper({ children }: { children: ReactNode }) {
    return <AuthValueProvider value={auth(user)}>{children}</AuthValueProvider>;
  };

const s = (pending: number, uploading: number, failed: number): QueueStats => ({
  pending,
  uploading,
  failed,
  total: pending + uploading + failed,
});

describe('upload banner', () => {
  it.each([
    ['nothing queued', s(0, 0, 0), null, false],
    ['one pending', s(1, 0, 0), 'Uploading 1 recording…', false],
    ['one pending, one uploading', s(1, 1, 0), 'Uploading 2 recordings…', true],
    ['one failed', s(1, 0, 1), '1 recording failed to upload', false],
    ['two failed', s(0, 0, 2), '2 recordings failed to upload', false],
  ])('%s', async (_name, stats, text, spinning) => {
    const { queue } = fakeQueue({ a: stats });
    const getQueue = () => queue;
    render(<UploadQueueIndicator getQueue={getQueue} desktop />, { wrapper: wrap('a') });
    await waitFor(() => expect(queue.getStats).toHaveBeenCalledWith('a'));
    if (text === null) {
      await act(async () => {});
      expect(screen.queryByRole('status')).toBeNull();
    } else {
      expect(await screen.findByText(text)).toBeTruthy();
      expect(screen.queryByTestId('upload-spinner') !== null).toBe(spinning);
    }
  });

  it('shows nothing while signed out and never reads the queue', async () => {
    const { queue } = fakeQueue({ '': s(3, 0, 0) });
    const getQueue = () => queue;
    render(<UploadQueueIndicator getQueue={getQueue} />, { wrapper: wrap(null) });
    await act(async () => {});
    expect(queue.getStats).not.toHaveBeenCalled();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('re-reads the signed-in user’s counts when another account’s upload changes the queue', async () => {
    const byUser = { a: s(1, 0, 0) };
    const { queue, push } = fakeQueue(byUser);
    const getQueue = () => queue;
    render(<UploadQueueIndicator getQueue={getQueue} />, { wrapper: wrap('a') });
    expect(await screen.findByText('Uploading 1 recording…')).toBeTruthy();
    act(() => push(s(2, 0, 0)));
    expect(await screen.findByText('Uploading 2 recordings…')).toBeTruthy();
  });

  it.each([
    [true, 'Stop reporting 2 recordings?', 'Dismiss'],
    [false, 'Discard 2 recordings?', 'Discard'],
  ])('dismiss (desktop %s) asks first, then cancels every failed entry', async (desktop, title, confirm) => {
    const byUser: Record<string, QueueStats> = { a: s(0, 0, 2) };
    const { queue } = fakeQueue(byUser);
    queue.cancel.mockImplementation(async () => {
      byUser.a = s(0, 0, 0);
    });
    const getQueue = () => queue;
    render(<UploadQueueIndicator getQueue={getQueue} desktop={desktop} />, { wrapper: wrap('a') });
    fireEvent.click(
      await screen.findByRole('button', { name: 'Dismiss the warning about 2 recordings that failed to upload' }),
    );
    expect(await screen.findByText(title)).toBeTruthy();
    await waitFor(() => expect(queue.getFailedEntries).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('button', { name: confirm }));
    await waitFor(() => expect(queue.cancel.mock.calls).toEqual([['e0'], ['e1']]));
    await waitFor(() => expect(screen.queryByTestId('upload-banner')).toBeNull());
  });

  it('try again retries every failed entry', async () => {
    const { queue } = fakeQueue({ a: s(0, 0, 2) });
    const getQueue = () => queue;
    render(<UploadQueueIndicator getQueue={getQueue} />, { wrapper: wrap('a') });
    await waitFor(() => expect(queue.getFailedEntries).toHaveBeenCalled());
    fireEvent.click(await screen.findByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(queue.retry.mock.calls).toEqual([['e0'], ['e1']]));
  });

  it('starts from zero for the next user before any read answers', async () => {
    const { queue } = fakeQueue({ a: s(0, 0, 1) });
    let answerB: (stats: QueueStats) => void = () => {};
    const getQueue = () => queue;
    const view = (user: string) => (
      <AuthValueProvider value={auth(user)}>
        <UploadQueueIndicator getQueue={getQueue} />
      </AuthValueProvider>
    );
    const { rerender } = render(view('a'));
    expect(await screen.findByText('1 recording failed to upload')).toBeTruthy();
    queue.getStats.mockImplementation((userId?: string) =>
      userId === 'b' ? new Promise<QueueStats>((resolve) => (answerB = resolve)) : Promise.resolve(s(0, 0, 1)),
    );
    rerender(view('b'));
    expect(screen.queryByTestId('upload-banner')).toBeNull();
    act(() => answerB(s(1, 0, 0)));
    expect(await screen.findByText('Uploading 1 recording…')).toBeTruthy();
  });
});
