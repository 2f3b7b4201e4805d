// The data cache with the page's defaults: fresh for 30 s, two retries, no
// refetch when the window regains focus.
import { QueryClient } from '@tanstack/react-query';

export const QUERY_DEFAULTS = { staleTime: 30_000, retry: 2, refetchOnWindowFocus: false } as const;

export const createQueryClient = () => new QueryClient({ defaultOptions: { queries: { ...QUERY_DEFAULTS } } });
