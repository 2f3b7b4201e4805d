// Whether the user's first-run tour still shows, from `profiles.guided_tour_completed`,
// and its two writes: finishing it, and restarting it (the column back to its
// default). A restart starts a new run, so the tour begins again at its first
// step even when it was showing already. A failed read shows no tour.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { getProfile, queryKeys, updateProfile } from '../../backend';

export interface TourState {
  completed: boolean;
  /** Which run of the tour this is; a restart starts a new one. */
  run: number;
}

/** The column's default: the tour has not been completed. */
const TOUR_DEFAULTS = { guided_tour_completed: false } as const;

async function writeCompleted(userId: string, completed: boolean): Promise<void> {
  const row = await updateProfile(userId, { guided_tour_completed: completed });
  if (!row) throw new Error('The profile was not updated');
}

export function useGuidedTour(userId: string | null) {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: queryKeys.profile.guidedTour(userId ?? ''),
    queryFn: async (): Promise<TourState> => ({
      completed: (await getProfile(userId ?? ''))?.guided_tour_completed ?? true,
      run: 0,
    }),
    enabled: userId !== null,
  });
  const finish = async () => {
    if (!userId) return;
    await writeCompleted(userId, true);
    queryClient.setQueryData<TourState>(queryKeys.profile.guidedTour(userId), (s) => ({
      run: s?.run ?? 0,
      completed: true,
    }));
  };
  return { showing: query.data?.completed === false, run: query.data?.run ?? 0, finish };
}

/** Resets the user's tour to its defaults and starts it again from its first step. */
export async function restartGuidedTour(queryClient: QueryClient, userId: string): Promise<void> {
  await writeCompleted(userId, TOUR_DEFAULTS.guided_tour_completed);
  queryClient.setQueryData<TourState>(queryKeys.profile.guidedTour(userId), (s) => ({
    completed: false,
    run: (s?.run ?? 0) + 1,
  }));
}
