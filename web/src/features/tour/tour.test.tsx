// The first-run tour: shown on the projects page while the profile says it was
// not completed, step by step; "Skip tour" and "Done" store the completion
// (a failed write keeps the card and says so); a restart resets the flag and
// starts again at the first step, also when the tour was showing mid-way.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { toast } from 'sonner';
import * as backend from '../../backend';
import { GuidedTour } from './GuidedTour';
import { TOUR_STEPS } from './steps';
import { restartGuidedTour } from './useGuidedTour';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));
vi.mock('../../backend', async (original) => ({
  ...(await original<typeof backend>()),
  getProfile: vi.fn(),
  updateProfile: vi.fn(),
}));

const profile = (completed: boolean) =>
  ({ id: 'u1', guided_tour_completed: completed }) as unknown as backend.ProfileRow;

function showTour(completed: boolean) {
  vi.mocked(backend.getProfile).mockResolvedValue(profile(completed));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <GuidedTour userId="u1" />
    </QueryClientProvider>,
  );
  return client;
}

const TOUR_KEY = backend.queryKeys.profile.guidedTour('u1');
const card = () => screen.queryByRole('region', { name: 'Guided tour' });
const stepTitle = () => card()?.querySelector('h2')?.textContent;
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

beforeEach(() => {
  vi.resetAllMocks();
  vi.mocked(backend.updateProfile).mockImplementation(async (_id, changes) => ({ ...profile(false), ...changes }));
});

describe('the guided tour', () => {
  it('walks through its steps and stores the completion on "Done"', async () => {
    showTour(false);
    await waitFor(() => expect(stepTitle()).toBe(TOUR_STEPS[0]?.title));
    for (const step of TOUR_STEPS.slice(1)) {
      click('Next');
      expect(stepTitle()).toBe(step.title);
    }
    expect(screen.queryByRole('button', { name: 'Next' })).toBeNull();
    click('Done');
    await waitFor(() => expect(card()).toBeNull());
    expect(backend.updateProfile).toHaveBeenCalledWith('u1', { guided_tour_completed: true });
  });

  it.each([
    { name: 'a completed tour', read: () => Promise.resolve(profile(true)) },
    { name: 'no profile row', read: () => Promise.resolve(null) },
    { name: 'a failed read', read: () => Promise.reject(new Error('offline')) },
  ])('shows nothing for $name', async ({ read }) => {
    vi.mocked(backend.getProfile).mockImplementation(read);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <QueryClientProvider client={client}>
        <GuidedTour userId="u1" />
      </QueryClientProvider>,
    );
    await waitFor(() => expect(client.getQueryState(TOUR_KEY)?.status).not.toBe('pending'));
    // The cache tells its observers on the next task; let that render happen.
    await act(() => new Promise((settled) => setTimeout(settled, 0)));
    expect(card()).toBeNull();
  });

  it('keeps the card and says so when the completion cannot be stored', async () => {
    vi.mocked(backend.updateProfile).mockRejectedValue({ code: '42501', message: 'denied' });
    showTour(false);
    await waitFor(() => expect(card()).not.toBeNull());
    click('Skip tour');
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('You do not have permission to perform this action.'));
    expect(stepTitle()).toBe(TOUR_STEPS[0]?.title);
  });

  it('starts again at the first step after a restart, whether finished or half-way', async () => {
    const client = showTour(false);
    await waitFor(() => expect(card()).not.toBeNull());
    click('Next');
    expect(stepTitle()).toBe(TOUR_STEPS[1]?.title);
    await act(() => restartGuidedTour(client, 'u1'));
    await waitFor(() => expect(stepTitle()).toBe(TOUR_STEPS[0]?.title));

    click('Skip tour');
    await waitFor(() => expect(card()).toBeNull());
    await act(() => restartGuidedTour(client, 'u1'));
    await waitFor(() => expect(stepTitle()).toBe(TOUR_STEPS[0]?.title));
    expect(vi.mocked(backend.updateProfile).mock.calls).toEqual([
      ['u1', { guided_tour_completed: false }],
      ['u1', { guided_tour_completed: true }],
      ['u1', { guided_tour_completed: false }],
    ]);
  });

  it('a refused restart changes nothing on the page', async () => {
    const client = showTour(true);
    await waitFor(() => expect(backend.getProfile).toHaveBeenCalled());
    vi.mocked(backend.updateProfile).mockResolvedValue(null);
    await expect(restartGuidedTour(client, 'u1')).rejects.toThrow();
    expect(client.getQueryData(TOUR_KEY)).toEqual({ completed: true, run: 0 });
  });
});
