// The answer to the core's "upload:auth-required": the current session's
// access token, only for the user the core asks about. A queued upload never
// goes up under another account, and the refresh token never leaves the page.
import type { SessionSource } from './sessionSource';

export function makeAuthRequiredAnswer(
  sessions: SessionSource,
  updateAuthToken: (userId: string, accessToken: string) => Promise<unknown>,
) {
  return async function answerAuthRequired(userId: string): Promise<void> {
    try {
      const session = await sessions.current();
      if (!session || session.userId !== userId) return;
      await updateAuthToken(userId, session.accessToken);
    } catch (error) {
      console.warn('[UploadQueue] Could not answer auth-required:', error);
    }
  };
}
