// Keeps the cached meeting or project lists in step with changes made
// anywhere, while a user is signed in ("projects" for the projects list,
// "meetings" with a project id for the project page).
import { useEffect } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { noteCoreMeetingWrites } from './coreWrites';
import type { SyncedTable } from './localWrites';
import { startRealtimeSync } from './realtimeSync';
import { useBackendUserId } from './useBackendUser';

export function useRealtimeSync(table: SyncedTable, filterValue?: string): void {
  const queryClient = useQueryClient();
  const userId = useBackendUserId();
  useEffect(() => {
    if (!userId) return;
    if (table === 'meetings') noteCoreMeetingWrites();
    return startRealtimeSync(table, userId, filterValue, {
      queryClient,
      toast: (text, options) => void toast(text, options),
    });
  }, [table, filterValue, userId, queryClient]);
}
