// With the keyring locked the vault key cannot be read or made: a password
// sign-in still works for this run, a banner says it will not survive a
// restart, and after a restart the user is signed out (nothing was kept in
// the clear instead).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertNoUnexpectedViolations } from '../lib/csp.mjs';
import { useAppWithKeyring } from '../lib/keyring.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

describe('session with a locked keyring', () => {
  const session = useAppWithKeyring({ locked: true });

  test('signs in for this run and says the sign-in will not survive a restart', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    const banner = await page.waitForSelector('[data-testid="not-durable-banner"]', { timeout: 30000 });
    assert.match(await banner.evaluate((b) => b.textContent), /sign in again after restarting Quorvel/);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('auth-token'))), []);

    await session.restart();
    await session.app.page.waitForFunction(() => location.pathname === '/auth', { timeout: 30000 });
    await assertNoUnexpectedViolations(session.app.page, session.app.violations);
  });
});
