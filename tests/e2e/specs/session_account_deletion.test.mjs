// Account deletion in the real window: "Delete My Account" stays disabled
// until "DELETE" is typed exactly and the password given; then the stand-in
// removes the account and its projects, the page says so, signs out and
// lands on sign-in, and the account no longer signs in.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useApp } from '../lib/app.mjs';
import { fillField, openAccountDialog, passwordSignIn, rowsOf, waitForText } from '../lib/account.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

describe('account deletion', () => {
  const session = useApp({ backend: true });

  test('typed confirmation and password delete the account and sign out', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    const projectId = randomUUID();
    await session.backend.seed({ projects: [{ id: projectId, user_id: user.id, name: 'Doomed' }] });
    await signInWithPassword(page, user);

    const dialog = await openAccountDialog(page, 'Delete Account');
    const remove = await dialog.waitForSelector('xpath/.//button[normalize-space()="Delete My Account"]');
    const disabled = () => remove.evaluate((b) => b.disabled);
    await fillField(dialog, 'Type DELETE to confirm', 'delete');
    await fillField(dialog, 'Enter your password', user.password);
    assert.equal(await disabled(), true, 'lower-case "delete" does not confirm');
    const confirmation = await dialog.waitForSelector('xpath/.//label[text()[normalize-space()="Type DELETE to confirm"]]//input');
    await confirmation.click({ clickCount: 3 });
    await confirmation.type('DELETE');
    assert.equal(await disabled(), false);
    await remove.click();

    await waitForText(page, 'Your account has been permanently deleted.');
    await page.waitForFunction(() => location.pathname === '/auth', { timeout: 30000 });
    await page.waitForSelector('form[aria-label="Login"]');
    const projects = await rowsOf(session.backend, 'projects');
    assert.equal(projects.filter((p) => p.id === projectId).length, 0, 'the project went with the account');
    assert.deepEqual(await passwordSignIn(session.backend, user.email, user.password), { status: 400, code: 'invalid_credentials' });
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('auth-token'))), []);
  });
});
