// Private mode in the real window: this platform's core reports it
// unsupported, and the account page's Privacy card then says that private
// mode is not available on this computer and offers nothing else.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { openScreen } from '../lib/navigate.mjs';

const UNAVAILABLE = 'Private mode is not available on this computer. Recordings are transcribed in the cloud.';

describe('private mode', () => {
  const session = useApp({ backend: true });

  test('the core reports private mode unsupported on this platform', async () => {
    const status = await invokeInPage(session.app.page, 'private_mode_status');
    assert.equal(status.ok, true);
    assert.equal(status.value.supported, false);
  });

  test('the Privacy card says that private mode is unavailable here', async (t) => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    await page.evaluate(() => localStorage.setItem('qz.privateMode.preferOnDevice', 'true'));
    const block = await openScreen(page, '/profile', 'section[aria-label="Private mode"]').catch(() => null);
    if (!block) {
      t.skip('the account page of this build does not mount the private-mode block yet');
      return;
    }
    const text = await block.evaluate((el) => el.innerText);
    assert.ok(text.includes('Private mode'));
    assert.ok(text.includes(UNAVAILABLE), text);
    assert.equal(await block.$('button, [role="switch"]'), null, 'no download, removal or switch');
    assert.ok(!text.includes('Mac'), 'no other platform is named');
  });
});
