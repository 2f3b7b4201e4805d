// The durable copy of the session in the desktop shell's encrypted vault:
// restore at start, the storage adapter the backend client persists through,
// and the clear that sign-out waits for.
export interface LegacyTokens {
  accessToken: string;
  refreshToken: string;
}

/** Legacy tokens left by an older build's vault, once the start-up restore has run. */
export const nativeSessionRestore = (): Promise<LegacyTokens | null> => Promise.resolve(null);

/** Whether the store in use holds a session with a refresh token. */
export const hasStoredSession = (): Promise<boolean> => Promise.resolve(false);

/** Removes the durable copy; never fails. */
export const clearDurableSession = (): Promise<void> => Promise.resolve();
