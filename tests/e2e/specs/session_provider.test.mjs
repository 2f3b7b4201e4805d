// Provider sign-in in the real window against the stand-in's fake provider:
// "Continue with Google" opens the in-app sign-in window; the provider's
// redirect to "quorvel://auth?..." reaches the page (from the window itself,
// or forwarded by a second start of the application as the system would)
// and signs in only when it carries this sign-in's nonce.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rawEvaluate, spawnApp, useApp } from '../lib/app.mjs';
import { openSignIn, requestLog } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

describe('provider sign-in', () => {
  const session = useApp({ backend: true });
  const targets = async () =>
    (await (await fetch(`http://127.0.0.1:${session.app.port}/json/list`)).json()).filter((t) => t.type === 'page');
  const isProvider = (t) => t.url.includes('/auth/v1/provider/google');

  /** Clicks "Continue with Google" and answers the provider page's flow state once the window shows it. */
  const messages = [];
  async function startGoogle() {
    const { page } = session.app;
    if (messages.length === 0) page.on('console', (m) => messages.push(m.text()));
    messages.push('started');
    await openSignIn(page);
    const [button] = await page.$$('xpath/.//button[contains(., "Continue with Google")]');
    await button.click();
    const provider = await until(async () => (await targets()).find(isProvider), 'the provider page in the sign-in window');
    return new URL(provider.url).searchParams.get('state');
  }

  /** The provider's answer for `email`: the redirect it sends the window to. */
  async function providerRedirect(flowState, email) {
    const res = await fetch(
      `${session.backend.url}/auth/v1/callback?state=${encodeURIComponent(flowState)}&email=${encodeURIComponent(email)}`,
      { redirect: 'manual' },
    );
    return res.headers.get('location');
  }

  async function forwardBySecondStart(link) {
    const second = spawnApp(session.dirs, { args: [link] });
    assert.equal((await second.exited).code, 0);
  }

  test('a callback with another nonce is refused', async () => {
    const flowState = await startGoogle();
    const redirect = await providerRedirect(flowState, 'forged@quorvel.local');
    assert.match(redirect, /^quorvel:\/\/auth\?qz_state=[0-9a-f]{32}&code=/);
    const forged = redirect.replace(/qz_state=[0-9a-f]{32}/, `qz_state=${'0'.repeat(32)}`);
    await rawEvaluate(session.app.port, "window.__SHELL_INTERNALS__.invoke('close_auth_window', {})");
    await forwardBySecondStart(forged);
    await until(() => messages.some((m) => m.includes('sign-in this app did not start')), 'the refusal');
    const log = await requestLog(session.backend);
    assert.equal(log.filter((e) => e.target.startsWith('/auth/v1/token?grant_type=pkce')).length, 0, 'no code exchanged');
    const authorize = log.find((e) => e.target.startsWith('/auth/v1/authorize'));
    assert.equal(new URL(authorize.target, session.backend.url).searchParams.get('prompt'), 'select_account');
    assert.equal(new URL(authorize.target, session.backend.url).searchParams.get('code_challenge_method'), 's256');
    assert.equal(await session.app.page.evaluate(() => location.pathname), '/auth');
  });

  test("this sign-in's callback, forwarded by a second start, signs in and lands on projects", async () => {
    const flowState = await startGoogle();
    const redirect = await providerRedirect(flowState, 'provider-user@quorvel.local');
    await rawEvaluate(session.app.port, "window.__SHELL_INTERNALS__.invoke('close_auth_window', {})");
    await forwardBySecondStart(redirect);
    await session.app.page.waitForFunction(() => location.pathname === '/projects', { timeout: 30000 });
    assert.equal(session.app.output().includes(new URL(redirect).searchParams.get('code')), false, 'the code is never logged');
  });

  test('signed out again, the provider form in the sign-in window signs in through the window itself', async () => {
    const { page } = session.app;
    await page.evaluate(() => {
      history.pushState(null, '', '/profile');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    const signOut = await page.waitForSelector('xpath/.//button[normalize-space()="Sign Out"]');
    await signOut.click();
    await page.waitForFunction(() => location.pathname === '/auth');
    await startGoogle();
    await rawEvaluate(
      session.app.port,
      "document.querySelector('input[name=email]').value = 'in-window@quorvel.local'; document.forms[0].submit(); true",
      isProvider,
    );
    // Plain CDP while the sign-in window is up: puppeteer's session would hold it.
    await until(async () => !(await targets()).some(isProvider), 'the sign-in window to close');
    // Signed in: the layout of the signed-in screens is shown (projects, or the page left at sign-out).
    await until(
      () => rawEvaluate(session.app.port, "location.pathname !== '/auth' && document.querySelector('[data-layout=\"app\"]') !== null"),
      'a signed-in screen',
    );
  });
});
