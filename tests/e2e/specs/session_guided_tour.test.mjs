// The first-run tour in the real window: a new user's projects page shows it;
// skipping stores the completion in the profile at the stand-in; the account
// page's "Replay guided tour" and the menu's "Restart Tour" reset it there and
// bring it back at its first step on the projects page; "Done" completes it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from '../lib/app.mjs';
import { rowsOf, waitForText } from '../lib/account.mjs';
import { openScreen } from '../lib/navigate.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const TOUR = 'section[aria-label="Guided tour"]';
const button = (label) => `xpath/.//button[normalize-space()="${label}"]`;

const tourStep = (page) =>
  page.$eval(TOUR, (s) => s.querySelector('p')?.textContent ?? '').catch(() => null);

async function tourCompleted(backend, userId) {
  const profile = (await rowsOf(backend, 'profiles')).find((p) => p.id === userId);
  return profile?.guided_tour_completed;
}

describe('guided tour', () => {
  const session = useApp({ backend: true });

  test('shows on first sign-in, is stored when skipped, and both restarts bring it back at its start', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    await page.waitForSelector(TOUR, { timeout: 30000 });
    assert.equal(await tourStep(page), 'Step 1 of 3');

    await (await page.waitForSelector(button('Skip tour'))).click();
    await page.waitForFunction((s) => !document.querySelector(s), {}, TOUR);
    await until(async () => (await tourCompleted(session.backend, user.id)) === true, 'the completion stored');

    await (await openScreen(page, '/profile', button('Replay guided tour'))).click();
    await waitForText(page, 'Taking you back to the beginning.');
    await page.waitForFunction(() => location.pathname === '/projects', { timeout: 30000 });
    await page.waitForSelector(TOUR, { timeout: 30000 });
    assert.equal(await tourCompleted(session.backend, user.id), false);

    // Half-way through, the menu's restart begins again at the first step.
    await (await page.waitForSelector(button('Next'))).click();
    await until(async () => (await tourStep(page)) === 'Step 2 of 3', 'the second step');
    await (await page.waitForSelector('button[aria-label="User menu"]')).click();
    await (await page.waitForSelector('xpath/.//*[@role="menuitem" and normalize-space()="Support & Feedback"]')).click();
    await (await page.waitForSelector('xpath/.//*[@role="menuitem" and normalize-space()="Restart Tour"]')).click();
    await until(async () => (await tourStep(page)) === 'Step 1 of 3', 'the first step again');

    for (let i = 0; i < 2; i++) await (await page.waitForSelector(button('Next'))).click();
    await (await page.waitForSelector(button('Done'))).click();
    await page.waitForFunction((s) => !document.querySelector(s), {}, TOUR);
    await until(async () => (await tourCompleted(session.backend, user.id)) === true, 'the completion stored again');
  });
});
