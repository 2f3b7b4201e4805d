// Shown when this run's sign-in could not be kept in the encrypted vault
// (no usable credential store, for instance a locked keyring): the user stays
// signed in until Quorvel closes, and is told so.
import { useSyncExternalStore } from 'react';
import { sessionDurability } from '../session';

export const NOT_DURABLE_TEXT =
  "Your sign-in couldn't be saved securely on this computer, so you'll need to sign in again after restarting Quorvel.";

export function NotDurableBanner() {
  const notDurable = useSyncExternalStore(sessionDurability.subscribe, sessionDurability.get);
  if (!notDurable) return null;
  return (
    <div role="status" data-testid="not-durable-banner" className="bg-amber-500/15 px-4 py-2 text-sm">
      {NOT_DURABLE_TEXT}
    </div>
  );
}
