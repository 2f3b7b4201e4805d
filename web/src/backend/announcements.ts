// Published announcements (readable without signing in) and the signed-in
// user's acknowledgements of them.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { asRow, key, text } from './rows/read';

type Db = Pick<SupabaseClient, 'from'>;

export interface AnnouncementRow {
  id: string;
  title: string;
  /** HTML; shown only after sanitising. */
  content: string;
  version: string | null;
  category: string | null;
  published_at: string | null;
}

export function decodeAnnouncement(value: unknown): AnnouncementRow {
  const row = asRow('announcements', value);
  return {
    id: key('announcements', row, 'id'),
    title: text(row, 'title') ?? '',
    content: text(row, 'content') ?? text(row, 'body') ?? '',
    version: text(row, 'version'),
    category: text(row, 'category'),
    published_at: text(row, 'published_at'),
  };
}

export async function listPublishedAnnouncements(db: Db = supabase): Promise<AnnouncementRow[]> {
  const { data, error } = await db
    .from('announcements')
    .select('*')
    .eq('is_published', true)
    .order('published_at', { ascending: false });
  if (error) throw error;
  return (Array.isArray(data) ? data : []).map(decodeAnnouncement);
}

export async function listAnnouncementViews(userId: string, db: Db = supabase): Promise<{ announcement_id: string }[]> {
  const { data, error } = await db.from('user_announcement_views').select('announcement_id').eq('user_id', userId);
  if (error) throw error;
  return (Array.isArray(data) ? data : []).map((v) => ({
    announcement_id: key('user_announcement_views', asRow('user_announcement_views', v), 'announcement_id'),
  }));
}

/** Records a view of each announcement, keeping a row that already exists. */
export async function recordAnnouncementViews(
  userId: string,
  ids: readonly string[],
  db: Db = supabase,
): Promise<void> {
  if (ids.length === 0) return;
  const { error } = await db.from('user_announcement_views').upsert(
    ids.map((announcement_id) => ({ user_id: userId, announcement_id })),
    { onConflict: 'user_id,announcement_id', ignoreDuplicates: true },
  );
  if (error) throw error;
}
