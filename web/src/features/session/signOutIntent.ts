// Whether the latest end of the session was asked for (a sign-out button, a
// deleted or suspended account) rather than a session lost on its own. The
// signed-in guard remembers the page it leaves only for a lost session, so a
// sign-out never sends the next sign-in back to the page signed out from.
let requested = false;

/** Called just before the page itself ends the session. */
export function noteSignOutRequested(): void {
  requested = true;
}

/** Called when a user signs in: what follows is a new session. */
export function clearSignOutRequested(): void {
  requested = false;
}

export function signOutWasRequested(): boolean {
  return requested;
}
