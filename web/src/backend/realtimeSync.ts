// Keeps cached meeting and project lists in step with the change feed: every
// change invalidates the matching lists; at most one toast per few seconds
// says a row changed on another device, and none for a row written here.
import type { QueryClient } from '@tanstack/react-query';
import { localWrites as pageLocalWrites, type LocalWrites, type SyncedTable } from './localWrites';
import { queryKeys } from './queryKeys';
import { subscribeToPostgresChanges, type ChangePayload, type PostgresChangesFilter } from './realtimeChannel';

export const TOAST_INTERVAL_MS = 5000;
export const TOAST_DURATION_MS = 3000;

export function syncTopic(table: SyncedTable, userId: string, filterValue?: string): string {
  return `realtime-${table}-${filterValue ?? userId}`;
}

export function syncFilter(table: SyncedTable, userId: string, filterValue?: string): PostgresChangesFilter {
  const filter = table === 'meetings' && filterValue ? `project_id=eq.${filterValue}` : `user_id=eq.${userId}`;
  return { event: '*', schema: 'public', table, filter };
}

export function changeToastText(table: SyncedTable, eventType: string): string {
  const noun = table === 'meetings' ? 'meeting' : 'project';
  const verb = eventType === 'INSERT' ? 'added' : eventType === 'UPDATE' ? 'updated' : 'removed';
  return `A ${noun} was ${verb} on another device.`;
}

function changedRowId(payload: ChangePayload): string | undefined {
  for (const row of [payload.new, payload.old] as unknown[]) {
    const id = (row as { id?: unknown } | null | undefined)?.id;
    if (typeof id === 'string' && id) return id;
  }
  return undefined;
}

export interface RealtimeSyncDeps {
  queryClient: Pick<QueryClient, 'invalidateQueries'>;
  toast: (text: string, options: { duration: number }) => void;
  now?: () => number;
  localWrites?: LocalWrites;
  subscribe?: typeof subscribeToPostgresChanges;
}

/** Starts the sync of one table for a signed-in user; returns the clean-up. */
export function startRealtimeSync(
  table: SyncedTable,
  userId: string,
  filterValue: string | undefined,
  deps: RealtimeSyncDeps,
): () => void {
  const now = deps.now ?? Date.now;
  const written = deps.localWrites ?? pageLocalWrites;
  const subscribe = deps.subscribe ?? subscribeToPostgresChanges;
  let lastToastAt = -Infinity;
  return subscribe(syncTopic(table, userId, filterValue), syncFilter(table, userId, filterValue), (payload) => {
    if (table === 'meetings') {
      void deps.queryClient.invalidateQueries({ queryKey: queryKeys.meetings.all });
      // meetings.all already started the project list's refetch, after this
      // change: the second invalidation joins it instead of restarting it.
      if (filterValue)
        void deps.queryClient.invalidateQueries(
          { queryKey: queryKeys.meetings.byProject(filterValue) },
          { cancelRefetch: false },
        );
    } else {
      void deps.queryClient.invalidateQueries({ queryKey: queryKeys.projects.all });
    }
    const at = now();
    if (written.wasWrittenHere(table, changedRowId(payload))) return;
    if (at - lastToastAt < TOAST_INTERVAL_MS) return;
    lastToastAt = at;
    deps.toast(changeToastText(table, payload.eventType), { duration: TOAST_DURATION_MS });
  });
}
