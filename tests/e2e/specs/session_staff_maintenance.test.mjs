// Maintenance and the staff role read from the stand-in's user_roles: a user
// with a staff role (not only "admin") keeps the signed-in pages while
// maintenance is on and sees the banner's "Settings" link; once signed out,
// without a staff role, the maintenance screen replaces the routes.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { useAppWithKeyring } from '../lib/keyring.mjs';
import { openScreen } from '../lib/navigate.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const HOUR = 3600 * 1000;

describe('maintenance and the staff role', () => {
  const session = useAppWithKeyring();
  const vaultFile = () => join(session.dirs.appdata, 'com.ostrany.quorvel', 'quorvel-auth-v2.hold');

  test('a staff user passes maintenance with the settings link; signed out, the maintenance screen shows', async () => {
    const staff = await createUser(session.backend);
    await session.backend.seed({ user_roles: [{ user_id: staff.id, role: 'moderator' }] });
    await signInWithPassword(session.app.page, staff);
    await until(() => existsSync(vaultFile()), 'the vault file');

    await session.backend.seed({
      system_settings: [
        { key: 'scheduled_maintenance_enabled', value: 'true' },
        { key: 'scheduled_maintenance_start', value: JSON.stringify(new Date(Date.now() - HOUR).toISOString()) },
        { key: 'scheduled_maintenance_end', value: JSON.stringify(new Date(Date.now() + HOUR).toISOString()) },
      ],
    });
    // The settings are read once per start: a restart (the session restored from the vault) sees maintenance on.
    const { page } = await session.restart();
    await page.waitForSelector('[data-layout="app"]', { timeout: 30000 });
    assert.equal(await page.evaluate(() => location.pathname), '/projects');
    const link = await page.waitForSelector('[data-testid="maintenance-banner"] a', { timeout: 30000 });
    assert.deepEqual(await link.evaluate((a) => [a.textContent, a.getAttribute('href')]), ['Settings', '/admin/settings']);
    assert.equal(await page.evaluate(() => document.body.innerText.includes('Under Maintenance')), false);

    await (await openScreen(page, '/profile', 'xpath/.//button[normalize-space()="Sign Out"]')).click();
    await page.waitForFunction(() => document.querySelector('main h1')?.textContent === 'Under Maintenance', {
      timeout: 30000,
    });
    assert.equal(await page.evaluate(() => location.pathname), '/auth');
    assert.equal(await page.$('[data-testid="maintenance-banner"] a'), null, 'no settings link without a staff role');
  });
});
