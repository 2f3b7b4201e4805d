// Links from the older sign-in flow carried tokens (or an error) in the
// address's fragment. Such tokens are never used: the fragment is removed
// without a new history entry and the user is told to sign in again.
import { toast } from 'sonner';

export const EXPIRED_LINK_TITLE = 'That link has expired';
export const EXPIRED_TOKENS_TEXT =
  'Sign-in links from before our latest update no longer work. Sign in again, or request a new email.';
export const EXPIRED_ERROR_TEXT = 'Request a new email and use the newest link.';

/** Which notice a fragment calls for, or null for an ordinary address. */
export function legacyLinkKind(hash: string): 'tokens' | 'error' | null {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  if (params.has('access_token') || params.has('refresh_token')) return 'tokens';
  if (params.has('error_description') || params.has('error_code')) return 'error';
  return null;
}

export function dropLegacySignInLink(): void {
  const kind = legacyLinkKind(window.location.hash);
  if (!kind) return;
  window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
  toast.error(EXPIRED_LINK_TITLE, { description: kind === 'tokens' ? EXPIRED_TOKENS_TEXT : EXPIRED_ERROR_TEXT });
}
