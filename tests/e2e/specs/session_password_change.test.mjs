// A password change in the real window: the account page's "Change Password"
// dialog asks for the current password, refuses a wrong one without changing
// anything, and with the right one sets the new password at the stand-in
// (the old one no longer signs in); the user stays signed in.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from '../lib/app.mjs';
import { fillField, openAccountDialog, passwordSignIn, waitForText } from '../lib/account.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

describe('password change', () => {
  const session = useApp({ backend: true });

  test('a wrong current password changes nothing; the right one sets the new password', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    const next = 'Changed-pass-42!';
    await signInWithPassword(page, user);

    let dialog = await openAccountDialog(page, 'Change Password');
    await fillField(dialog, 'Current Password', 'Not-my-pass-1!');
    await fillField(dialog, 'New Password', next);
    await fillField(dialog, 'Confirm New Password', next);
    await (await dialog.waitForSelector('button[type="submit"]')).click();
    await waitForText(page, 'Your current password is not correct.');
    assert.equal((await passwordSignIn(session.backend, user.email, user.password)).status, 200, 'the old password still works');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));
    dialog = await openAccountDialog(page, 'Change Password');
    await fillField(dialog, 'Current Password', user.password);
    await fillField(dialog, 'New Password', next);
    await fillField(dialog, 'Confirm New Password', next);
    await (await dialog.waitForSelector('button[type="submit"]')).click();
    await waitForText(page, 'Your password has been changed successfully.');
    await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));

    assert.equal((await passwordSignIn(session.backend, user.email, next)).status, 200, 'the new password signs in');
    assert.deepEqual(await passwordSignIn(session.backend, user.email, user.password), { status: 400, code: 'invalid_credentials' });
    assert.equal(await page.evaluate(() => location.pathname), '/profile', 'still signed in on the account page');
  });
});
