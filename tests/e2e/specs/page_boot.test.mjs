// The page in the real window with the backend stand-in on the build's port:
// start-up signed out, deep reloads, the 404 screen, inline styles under the
// window's policy, maintenance from the stand-in's settings, and the offline
// banner while the stand-in is stopped. No test may see a policy violation.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { until } from '../lib/wait.mjs';

const APP = 'quorvel-app://localhost';

/** The screen's heading once the page has settled on `path`. */
async function screenAt(page, path) {
  await page.waitForFunction((p) => location.pathname === p && document.querySelector('main h1'), { timeout: 30000 }, path);
  return page.$eval('main h1', (h) => h.textContent);
}

describe('page start-up and routes', () => {
  const session = useApp({ backend: true });

  test('boots at "/" signed out onto the sign-in route, one document for every route', async () => {
    const { page } = session.app;
    // The window's own start (quorvel-app://localhost/index.html) lands there too.
    assert.equal(await screenAt(page, '/auth'), 'Sign in');
    // A fresh load with the policy recorder in place from the first script on.
    await page.goto(`${APP}/`);
    assert.equal(await screenAt(page, '/auth'), 'Sign in');
    await page.goto(`${APP}/index.html`);
    assert.equal(await screenAt(page, '/auth'), 'Sign in');
    const facts = await page.evaluate(() => ({
      script: document.querySelector('script[type="module"]').getAttribute('src'),
      firstScreen: performance.getEntriesByName('quorvel:first-screen').length,
      dark: document.documentElement.classList.contains('dark'),
    }));
    assert.equal(facts.firstScreen, 1);
    assert.equal(facts.dark, true, 'the default theme is dark');

    await page.goto(`${APP}/projects/p1/meetings/m1`);
    // Signed out, the guarded page leads to sign-in and keeps the way back.
    assert.equal(await screenAt(page, '/auth'), 'Sign in');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('qz_intended_path')), '/projects/p1/meetings/m1');

    await page.goto(`${APP}/help`);
    assert.equal(await screenAt(page, '/help'), 'Help');
    await page.reload();
    assert.equal(await screenAt(page, '/help'), 'Help');
    assert.equal(await page.evaluate(() => document.querySelector('script[type="module"]').getAttribute('src')), facts.script);
  });

  test('an unknown route shows the not-found screen, marked not to be indexed', async () => {
    const { page } = session.app;
    await page.goto(`${APP}/blog/some-post`);
    assert.equal(await screenAt(page, '/blog/some-post'), '404');
    assert.ok(await page.$eval('main', (m) => m.textContent.includes('Page not found')));
    await page.waitForFunction(() => document.querySelector('meta[name="robots"]')?.content === 'noindex');
  });

  test('inline style attributes and style elements apply under the window policy', async () => {
    const { page } = session.app;
    await page.goto(`${APP}/help`);
    await screenAt(page, '/help');
    const applied = await page.evaluate(() => {
      const box = document.createElement('div');
      box.setAttribute('style', 'width: 123px; height: 7px');
      document.body.appendChild(box);
      const style = document.createElement('style');
      style.textContent = '#styled-probe { margin-left: 17px; }';
      document.head.appendChild(style);
      const probe = document.createElement('div');
      probe.id = 'styled-probe';
      document.body.appendChild(probe);
      // The toast area's own stylesheet, which the toast library inserts at run time.
      const toastSheet = [...document.querySelectorAll('style')].find((s) => s.textContent.includes('data-sonner-toaster'));
      return {
        width: getComputedStyle(box).width,
        margin: getComputedStyle(probe).marginLeft,
        toastRules: toastSheet?.sheet?.cssRules.length ?? 0,
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
      };
    });
    assert.equal(applied.width, '123px');
    assert.equal(applied.margin, '17px');
    assert.ok(applied.toastRules > 0, 'the toast stylesheet applies');
    const styleSrc = /style-src([^;]*)/.exec(applied.policy)?.[1] ?? '';
    assert.match(styleSrc, /'unsafe-inline'/);
    assert.doesNotMatch(styleSrc, /'nonce-|'sha(256|384|512)-/, 'a nonce or hash would switch unsafe-inline off');
  });

  test('the page limit of one recording is the core maximum', async () => {
    const caps = await invokeInPage(session.app.page, 'get_capabilities');
    assert.equal(caps.ok, true);
    assert.equal(caps.value.maxDurationSeconds, 14400);
  });

  test('maintenance switched on in the stand-in shows the maintenance screen', async () => {
    const { page } = session.app;
    const hour = 3600 * 1000;
    await session.backend.seed({
      // The column is jsonb: values travel as JSON text.
      system_settings: [
        { key: 'scheduled_maintenance_enabled', value: 'true' },
        { key: 'scheduled_maintenance_start', value: JSON.stringify(new Date(Date.now() - hour).toISOString()) },
        { key: 'scheduled_maintenance_end', value: JSON.stringify(new Date(Date.now() + hour).toISOString()) },
        { key: 'maintenance_message', value: JSON.stringify('Back after the move.') },
      ],
    });
    try {
      await page.goto(`${APP}/`);
      await page.waitForFunction(() => document.querySelector('main h1')?.textContent === 'Under Maintenance', {
        timeout: 30000,
      });
      const text = await page.$eval('main', (m) => m.textContent);
      assert.match(text, /Back after the move\./);
      assert.match(text, /Expected back: /);
      assert.ok(await page.$('[data-testid="maintenance-banner"]'));
    } finally {
      await session.backend.reset();
    }
    await page.goto(`${APP}/`);
    assert.equal(await screenAt(page, '/auth'), 'Sign in');
  });

  test('the stand-in stopped shows the offline banner, and it clears when the stand-in returns', async () => {
    const { page } = session.app;
    await page.goto(`${APP}/help`);
    await screenAt(page, '/help');
    await session.backend.close();
    // A fresh load probes once idle (at most 3 s), once more 3 s after a
    // failure (each probe at most 5 s): the banner is up within those bounds.
    const stopped = Date.now();
    await page.reload();
    const banner = () => page.evaluate(() => document.querySelector('[data-testid="offline-banner"]') !== null);
    await until(banner, 'the offline banner', { attempts: 200, every: 100 });
    const shownAfter = Date.now() - stopped;
    assert.match(await page.$eval('[data-testid="offline-banner"]', (b) => b.textContent), /You're offline/);
    assert.notEqual(await page.evaluate(() => document.documentElement.style.getPropertyValue('--offline-banner-height')), '0px');

    await session.restartBackend();
    // The next periodic probe (every 30 s, at most 5 s long) clears it.
    await until(async () => !(await banner()), 'the offline banner to clear', { attempts: 450, every: 100 });
    await until(
      () => page.evaluate(() => document.documentElement.style.getPropertyValue('--offline-banner-height') === '0px'),
      'the banner height back to 0px',
    );
    assert.ok(shownAfter < 20000);
  });
});
