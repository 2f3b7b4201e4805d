// The end of a provider sign-in: every "deep-link-received" is checked once
// (the same link can arrive from the sign-in window and from the system's
// forwarding), parsed, redeemed against the pending nonce, and only then its
// code exchanged for a session. The payload is never logged.
import { toast } from 'sonner';
import { listenTo } from '../../../bridge';
import { getUserMessage, supabase } from '../../../backend';
import { parseOAuthCallback } from './oauthCallback';
import { consumeOAuthPending } from './pendingOAuth';

export const CALLBACK_FAILED_TEXT = 'Could not process the authentication callback.';

export interface CallbackDeps {
  exchange: (code: string) => Promise<{ error: unknown }>;
  notifyFailure: (description: string) => void;
  now: () => number;
}

const defaultDeps: CallbackDeps = {
  exchange: async (code) => supabase.auth.exchangeCodeForSession(code),
  notifyFailure: (description) => toast.error('Sign-in failed', { description }),
  now: Date.now,
};

/** Handles callback payloads; `processed` lives as long as the authentication context. */
export function createCallbackHandler(deps: CallbackDeps = defaultDeps, processed = new Set<string>()) {
  return async (payload: string): Promise<void> => {
    console.info('[Auth] Deep link received');
    if (processed.has(payload)) {
      console.info('[Auth] Ignoring duplicate deep link callback');
      return;
    }
    processed.add(payload);
    try {
      const callback = parseOAuthCallback(payload);
      if (!callback) {
        console.warn('[Auth] Ignoring deep link that carries no OAuth code');
        return;
      }
      if (!consumeOAuthPending(callback.state, deps.now())) {
        console.warn('[Auth] Ignoring an OAuth callback for a sign-in this app did not start');
        return;
      }
      console.info('[Auth] Exchanging PKCE code for session...');
      const { error } = await deps.exchange(callback.code);
      if (error) {
        console.error('[Auth] Failed to exchange OAuth code:', error instanceof Error ? error.message : error);
        deps.notifyFailure(getUserMessage(error));
        return;
      }
      console.info('[Auth] OAuth session established');
    } catch (error) {
      console.error('[Auth] Failed to process OAuth deep link:', error);
      deps.notifyFailure(CALLBACK_FAILED_TEXT);
    }
  };
}

/** Registers the listener; answers its removal. */
export function listenForOAuthCallbacks(): () => void {
  const handle = createCallbackHandler();
  let unlisten: (() => void) | null = null;
  let removed = false;
  listenTo('deep-link-received', (event) => void handle(event.payload))
    .then((stop) => {
      if (removed) stop();
      else unlisten = stop;
    })
    .catch((error: unknown) => console.warn('Failed to register deep link listener:', error));
  return () => {
    removed = true;
    unlisten?.();
  };
}
