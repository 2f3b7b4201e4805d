// Roles and the second factor in the real window against the stand-in: an
// administrator (a row in user_roles) sees "Admin Panel" and the admin
// console, enrols an authenticator on the account page with its first code,
// and the next sign-in stops at the second-factor screen until a right code
// is given. A user without a staff role sees neither and is denied /admin.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { root, useApp } from '../lib/app.mjs';
import { fillField, waitForText } from '../lib/account.mjs';
import { openScreen } from '../lib/navigate.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

const { totpCode } = await import(join(root, 'dev/backend/lib/auth/totp.mjs'));

/** Six digits the stand-in refuses now (it accepts the current step and one on either side). */
const wrongCode = (secret) => {
  const accepted = new Set([-30000, 0, 30000].map((d) => totpCode(secret, Date.now() + d)));
  return ['000000', '111111', '222222'].find((c) => !accepted.has(c));
};

const button = (label) => `xpath/.//button[normalize-space()="${label}"]`;

/** The user menu's entries, read with the menu open and closed again. */
async function userMenuEntries(page) {
  await (await page.waitForSelector('button[aria-label="User menu"]')).click();
  await page.waitForSelector('[role="menuitem"]');
  const entries = await page.$$eval('[role="menu"] > [role="menuitem"]', (items) => items.map((i) => i.textContent.trim()));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('[role="menu"]'));
  return entries;
}

async function signOutFromProfile(page) {
  await (await openScreen(page, '/profile', button('Sign Out'))).click();
  await page.waitForFunction(() => location.pathname === '/auth', { timeout: 30000 });
}

/** Types a code into the second-factor screen's field (which verifies six digits at once). */
async function enterCode(page, code) {
  const field = await page.waitForSelector('input[aria-label="Six-digit authentication code"]:not([disabled])');
  await field.type(code);
}

describe('roles and the second factor', () => {
  const session = useApp({ backend: true });

  test('an administrator enrols an authenticator and the next sign-in asks for its code', async () => {
    const { page } = session.app;
    const admin = await createUser(session.backend);
    await session.backend.seed({ user_roles: [{ user_id: admin.id, role: 'admin' }] });
    await signInWithPassword(page, admin);

    assert.ok((await userMenuEntries(page)).includes('Admin Panel'), 'the menu offers the admin console');
    await openScreen(page, '/admin', '[data-screen="Admin"]');

    await (await openScreen(page, '/profile', button('Set up two-factor authentication'))).click();
    const secret = await (await page.waitForSelector('[data-testid="authenticator-secret"]')).evaluate((e) => e.textContent);
    await fillField(page, 'Authentication code', totpCode(secret, Date.now()));
    await (await page.waitForSelector(button('Turn on two-factor authentication'))).click();
    await waitForText(page, 'On: each sign-in asks for a code from your authenticator app.');

    await signOutFromProfile(page);
    await signInWithPassword(page, admin);
    await page.waitForSelector('[data-screen="Second factor"]', { timeout: 30000 });
    await enterCode(page, wrongCode(secret));
    await waitForText(page, "That code didn't match. Check your authenticator and try again.");
    assert.equal(await page.$eval('input[aria-label="Six-digit authentication code"]', (i) => i.value), '');
    assert.equal(await page.$('[data-layout="app"]'), null, 'no signed-in page behind a wrong code');

    await enterCode(page, totpCode(secret, Date.now()));
    await page.waitForSelector('[data-layout="app"]', { timeout: 30000 });
    assert.equal(await page.evaluate(() => location.pathname), '/projects');
    assert.equal(await page.$('[data-screen="Second factor"]'), null);
  });

  test('a user without a staff role has no admin entries, no enrolment, and is denied /admin', async () => {
    const { page } = session.app;
    await signOutFromProfile(page);
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    // The staff guard waits for the roles' answer, so once it has denied the
    // console the answer is known to the menu and the account page as well.
    await page.evaluate(() => {
      history.pushState(null, '', '/admin');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.waitForFunction(() => location.pathname === '/access-denied', { timeout: 30000 });

    await openScreen(page, '/profile', button('Change Password'));
    assert.equal(await page.$('[data-testid="authenticator-settings"]'), null);
    assert.equal((await userMenuEntries(page)).includes('Admin Panel'), false);
  });
});
