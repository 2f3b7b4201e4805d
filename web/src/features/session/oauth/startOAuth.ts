// Starting a provider sign-in from the desktop.
export type OAuthProvider = 'google' | 'apple';

export interface OAuthSignInOptions {
  /** Open the provider in the system browser instead of the in-app window. */
  preferBrowser?: boolean;
}

export async function startOAuthSignIn(_provider: OAuthProvider, _options?: OAuthSignInOptions): Promise<void> {
  throw new Error('This sign-in method is currently unavailable. Please try another option.');
}
