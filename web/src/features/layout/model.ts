// The application layout's decisions: the e-mail verification banner, which announcements are unread and when
// "What's New" opens by itself, and desktop wording of backend texts.
export const NEW_ACCOUNT_MS = 24 * 60 * 60 * 1000;

export type VerificationBanner = 'none' | 'new-account' | 'reminder';

export function verificationBanner(input: {
  signedIn: boolean;
  verified: boolean;
  createdAt: string | null | undefined;
  dismissed: boolean;
  now: number;
}): VerificationBanner {
  if (!input.signedIn || input.verified) return 'none';
  const created = input.createdAt ? Date.parse(input.createdAt) : NaN;
  if (Number.isFinite(created) && input.now - created < NEW_ACCOUNT_MS) return 'new-account';
  return input.dismissed ? 'none' : 'reminder';
}

export interface AnnouncementView {
  announcement_id: string;
}

export function unreadAnnouncements<A extends { id: string }>(
  announcements: readonly A[],
  views: readonly AnnouncementView[],
): A[] {
  const seen = new Set(views.map((v) => v.announcement_id));
  return announcements.filter((a) => !seen.has(a.id));
}

/** Once per sign-in, after both reads answered: open when something is unread and it was not shown today. */
export function shouldAutoOpenWhatsNew(input: {
  loaded: boolean;
  alreadyDecided: boolean;
  lastShown: string | null;
  today: string;
  unreadCount: number;
}): boolean {
  return input.loaded && !input.alreadyDecided && input.lastShown !== input.today && input.unreadCount > 0;
}

/** Texts written for another platform name this computer instead. */
export function desktopWording(text: string): string {
  return text.replace(/\bthis Mac\b/g, 'this computer').replace(/\bmacOS\b/g, 'this computer');
}

export function categoryLabel(category: string | null | undefined): string {
  const c = (category ?? 'announcement').trim() || 'announcement';
  return c.charAt(0).toUpperCase() + c.slice(1);
}
