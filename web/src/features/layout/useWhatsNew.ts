// "What's New": the published announcements, which the user has not yet
// acknowledged, the dialog's state, and the automatic opening once per
// sign-in (at most once a day, only with something unread).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { listAnnouncementViews, listPublishedAnnouncements, recordAnnouncementViews } from '../../backend';
import { useAuth } from '../session';
import { shouldAutoOpenWhatsNew, unreadAnnouncements } from './model';

export const WHATS_NEW_LAST_SHOWN_KEY = 'whats_new_last_shown';

function lastShown(): string | null {
  try {
    return window.localStorage.getItem(WHATS_NEW_LAST_SHOWN_KEY);
  } catch {
    return null;
  }
}

export function useWhatsNew() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const queryClient = useQueryClient();
  const announcements = useQuery({
    queryKey: ['announcements', 'published'],
    queryFn: () => listPublishedAnnouncements(),
  });
  const views = useQuery({
    queryKey: ['announcements', 'views', userId],
    queryFn: () => listAnnouncementViews(userId ?? ''),
    enabled: userId !== null,
  });
  const [showModal, setShowModal] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const decidedFor = useRef<string | null>(null);

  const list = useMemo(() => announcements.data ?? [], [announcements.data]);
  const unread = useMemo(() => unreadAnnouncements(list, views.data ?? []), [list, views.data]);

  useEffect(() => {
    if (!userId) {
      decidedFor.current = null;
      return;
    }
    const today = new Date().toDateString();
    const loaded = announcements.isSuccess && views.isSuccess;
    if (
      shouldAutoOpenWhatsNew({
        loaded,
        alreadyDecided: decidedFor.current === userId,
        lastShown: lastShown(),
        today,
        unreadCount: unread.length,
      })
    ) {
      setShowAll(false);
      setShowModal(true);
      try {
        window.localStorage.setItem(WHATS_NEW_LAST_SHOWN_KEY, today);
      } catch {
        /* shown again next time */
      }
    }
    if (loaded) decidedFor.current = userId;
  }, [userId, announcements.isSuccess, views.isSuccess, unread.length]);

  const markAllAsRead = useCallback(async () => {
    if (!userId) return;
    await recordAnnouncementViews(
      userId,
      unread.map((a) => a.id),
    );
    await queryClient.invalidateQueries({ queryKey: ['announcements', 'views', userId] });
  }, [userId, unread, queryClient]);

  const handleDismiss = useCallback(async () => {
    setShowModal(false);
    try {
      await markAllAsRead();
    } catch (error) {
      console.error('Failed to record announcement views:', error);
    }
  }, [markAllAsRead]);

  const showAllAnnouncements = useCallback(() => {
    setShowAll(true);
    setShowModal(true);
  }, []);

  return {
    announcements: showAll ? list : unread.length > 0 ? unread : list,
    unreadAnnouncements: unread,
    hasUnread: unread.length > 0,
    isLoading: announcements.isLoading,
    showModal,
    setShowModal,
    handleDismiss,
    showAllAnnouncements,
    markAllAsRead,
  };
}
