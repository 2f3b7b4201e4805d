// The public contact page in the real window: a signed-out visitor reaches it
// from the sign-in screen and sends a message through the feedback dialog,
// which the stand-in's contact form stores under the visitor's address.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from '../lib/app.mjs';
import { rowsOf, waitForText } from '../lib/account.mjs';
import { openSignIn } from '../lib/session.mjs';

describe('contact page', () => {
  const session = useApp({ backend: true });

  test('a signed-out visitor sends feedback from /contact, reached from sign-in', async () => {
    const { page } = session.app;
    await openSignIn(page);
    await (await page.waitForSelector('xpath/.//a[normalize-space()="Contact us"]')).click();
    await page.waitForSelector('[data-screen="Contact"]', { timeout: 30000 });
    assert.equal(await page.evaluate(() => location.pathname), '/contact');

    await (await page.waitForSelector('xpath/.//button[normalize-space()="Send Feedback"]')).click();
    const dialog = await page.waitForSelector('[role="dialog"]');
    await (await dialog.waitForSelector('input[placeholder="Your email"]')).type('visitor@example.com');
    await (await dialog.waitForSelector('textarea[placeholder="Share your thoughts"]')).type('Signing in fails for me.');
    await (await dialog.waitForSelector('button[type="submit"]')).click();
    await waitForText(page, 'Thank you for your feedback!');
    await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));

    const messages = await rowsOf(session.backend, 'contact_messages');
    assert.deepEqual(
      messages.map((m) => [m.user_id, m.email, m.subject, m.message]),
      [[null, 'visitor@example.com', 'App feedback', 'Signing in fails for me.']],
    );
  });
});
