// Starting a provider sign-in from the desktop: the fingerprint noted, the
// nonce recorded before the provider's address is built (it is part of it),
// the address asked of the backend without navigating the page (the client
// keeps the PKCE verifier in memory), then handed to the in-app sign-in
// window, or to the system browser when that fails or the user asked for it.
import { openAuthWindow, openUrl } from '../../../bridge';
import { supabase } from '../../../backend';
import { noteFingerprintForOAuth } from '../deviceFingerprint';
import { clearOAuthPending, desktopOAuthRedirect, markOAuthPending } from './pendingOAuth';

export type OAuthProvider = 'google' | 'apple';

export interface OAuthSignInOptions {
  /** Open the provider in the system browser instead of the in-app window. */
  preferBrowser?: boolean;
}

export const NO_WEB_CRYPTO_TEXT =
  'Secure sign-in is not available in this window. Please restart Quorvel and try again.';
export const NO_PROVIDER_URL_TEXT = 'Sign-in did not return a provider URL';

/** Google shows its account chooser even when the window's cookies name an account. */
export const GOOGLE_ACCOUNT_CHOOSER = { prompt: 'select_account' } as const;

const hasWebCrypto = () => typeof globalThis.crypto?.subtle?.digest === 'function';

export interface OAuthStartDeps {
  openInAppWindow: (url: string) => Promise<unknown>;
  openInBrowser: (url: string) => Promise<unknown>;
}

const shellDeps: OAuthStartDeps = { openInAppWindow: openAuthWindow, openInBrowser: openUrl };

async function openDesktopOAuthUrl(url: string, preferBrowser: boolean, deps: OAuthStartDeps): Promise<void> {
  if (!preferBrowser) {
    try {
      await deps.openInAppWindow(url);
      return;
    } catch (error) {
      console.warn('In-app auth window failed, falling back to system browser:', error);
    }
  }
  await deps.openInBrowser(url);
}

export async function startOAuthSignIn(
  provider: OAuthProvider,
  options: OAuthSignInOptions = {},
  deps: OAuthStartDeps = shellDeps,
): Promise<void> {
  // The PKCE challenge is a SHA-256 digest; never fall back to sending the verifier itself.
  if (!hasWebCrypto()) throw new Error(NO_WEB_CRYPTO_TEXT);
  await noteFingerprintForOAuth();
  const nonce = markOAuthPending();
  try {
    const { data, error } = await supabase.auth.signInWithOAuth({
      provider,
      options: {
        redirectTo: desktopOAuthRedirect(nonce),
        skipBrowserRedirect: true,
        ...(provider === 'google' ? { queryParams: GOOGLE_ACCOUNT_CHOOSER } : {}),
      },
    });
    if (error) throw error;
    if (!data.url) throw new Error(NO_PROVIDER_URL_TEXT);
    await openDesktopOAuthUrl(data.url, options.preferBrowser ?? false, deps);
  } catch (error) {
    clearOAuthPending();
    throw error;
  }
}
