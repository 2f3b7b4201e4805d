// The signed-in user's upload counts and failed entries, with retry and
// dismiss. Everything is cleared on every change of user, so one account's
// numbers never show under another's.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../session';
import { EMPTY_STATS, type FailedUpload, type QueueStats, type UploadQueueInterface } from './types';
import { getBannerUploadQueue } from './uploadQueue';

export interface UploadQueueView {
  stats: QueueStats;
  failedEntries: FailedUpload[];
  busy: boolean;
  isReady: boolean;
  hasActiveUploads: boolean;
  hasFailedUploads: boolean;
  refresh: () => Promise<void>;
  retry: (id: string) => Promise<void>;
  retryAll: () => Promise<void>;
  dismissAll: () => Promise<void>;
}

export function useUploadQueue(getQueue: () => UploadQueueInterface = getBannerUploadQueue): UploadQueueView {
  const userId = useAuth().user?.id ?? null;
  const [stats, setStats] = useState<QueueStats>(EMPTY_STATS);
  const [failedEntries, setFailedEntries] = useState<FailedUpload[]>([]);
  const [busy, setBusy] = useState(false);
  const [queue, setQueue] = useState<UploadQueueInterface | null>(null);
  const failedRef = useRef<FailedUpload[]>([]);
  const scope = useRef<{ userId: string | null; live: boolean }>({ userId: null, live: false });

  const storeFailed = (list: FailedUpload[]) => {
    failedRef.current = list;
    setFailedEntries(list);
  };

  useEffect(() => {
    setStats(EMPTY_STATS);
    storeFailed([]);
    setQueue(null);
    if (!userId) return;
    const current = { userId, live: true };
    scope.current = current;
    const held = getQueue();
    setQueue(held);
    const apply = (next: QueueStats) => {
      if (!current.live) return;
      setStats(next);
      if (next.failed === 0) storeFailed([]);
      else
        held.getFailedEntries(userId).then(
          (list) => current.live && storeFailed(list),
          () => {},
        );
    };
    held.getStats(userId).then(apply, () => {});
    const stop = held.onChange(apply, userId);
    return () => {
      current.live = false;
      stop();
    };
  }, [userId, getQueue]);

  const refresh = useCallback(async () => {
    const current = scope.current;
    if (!queue || !current.live || !current.userId) return;
    const next = await queue.getStats(current.userId);
    if (!current.live) return;
    setStats(next);
    const list = next.failed > 0 ? await queue.getFailedEntries(current.userId) : [];
    if (current.live) storeFailed(list);
  }, [queue]);

  const retry = useCallback(
    async (id: string) => {
      if (!queue) return;
      await queue.retry(id);
      await refresh();
    },
    [queue, refresh],
  );

  const forEachFailed = useCallback(
    async (act: (q: UploadQueueInterface, id: string) => Promise<void>) => {
      const list = failedRef.current;
      if (!queue || list.length === 0) return;
      setBusy(true);
      try {
        for (const entry of list) await act(queue, entry.id);
      } finally {
        await refresh().catch(() => {});
        setBusy(false);
      }
    },
    [queue, refresh],
  );

  const retryAll = useCallback(() => forEachFailed((q, id) => q.retry(id)), [forEachFailed]);
  const dismissAll = useCallback(() => forEachFailed((q, id) => q.cancel(id)), [forEachFailed]);

  return {
    stats,
    failedEntries,
    busy,
    isReady: queue !== null,
    hasActiveUploads: stats.pending > 0 || stats.uploading > 0,
    hasFailedUploads: stats.failed > 0,
    refresh,
    retry,
    retryAll,
    dismissAll,
  };
}
