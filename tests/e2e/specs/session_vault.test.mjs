// The signed-in session across restarts in the real window, with the
// application's own Secret Service: the session lives in memory and in the
// encrypted vault only (never in local storage or any other file of the
// profile), a restart with the same home restores it, and the upload queue
// gets the page's access token.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage } from '../lib/app.mjs';
import { assertNoUnexpectedViolations } from '../lib/csp.mjs';
import { useAppWithKeyring } from '../lib/keyring.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

/** Every file under `dir` whose bytes contain `needle`. */
function filesHolding(dir, needle) {
  const found = [];
  const walk = (d) => {
    for (const entry of readdirSync(d, { withFileTypes: true })) {
      const p = join(d, entry.name);
      if (entry.isDirectory()) walk(p);
      else if (entry.isFile() && statSync(p).size < 64 * 1024 * 1024 && readFileSync(p).includes(needle)) found.push(p);
    }
  };
  walk(dir);
  return found;
}

const claims = (jwt) => JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString('utf8'));

describe('session vault', () => {
  const session = useAppWithKeyring();
  const vaultFile = () => join(session.dirs.appdata, 'com.ostrany.quorvel', 'quorvel-auth-v2.hold');
  let user;
  let refreshToken;

  const authTokenKeys = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('auth-token')));

  test('a password sign-in is kept in the vault, not in local storage', async () => {
    const { page } = session.app;
    user = await createUser(session.backend);
    page.on('response', async (response) => {
      if (!response.url().includes('/auth/v1/token')) return;
      try {
        const body = await response.json();
        if (body.refresh_token) refreshToken = body.refresh_token;
      } catch {
        /* not a token answer */
      }
    });
    await signInWithPassword(page, user);
    await until(() => existsSync(vaultFile()), 'the vault file');
    // The answer's body is read after the response event, so the page may
    // have written its vault before the body reached this handler.
    await until(() => refreshToken, 'the sign-in answering a refresh token');
    assert.deepEqual(await authTokenKeys(page), []);
  });

  test('the upload queue sends the access token the page handed it', async () => {
    await session.backend.seed({
      projects: [{ id: 'p-upload', user_id: user.id, name: 'Uploads' }],
      meetings: [{ id: 'm-upload', user_id: user.id, project_id: 'p-upload', title: 'Upload' }],
    });
    const recording = join(session.dirs.home, 'upload.ogg');
    writeFileSync(recording, Buffer.alloc(2048, 1));
    const enqueued = await invokeInPage(session.app.page, 'enqueue_upload', {
      request: {
        meetingId: 'm-upload',
        projectId: 'p-upload',
        userId: user.id,
        filePath: recording,
        fileName: `${user.id}/m-upload.ogg`,
        authToken: '',
      },
    });
    assert.equal(enqueued.ok, true, JSON.stringify(enqueued));
    const upload = await until(async () => {
      const log = await requestLog(session.backend);
      return log.find((e) => e.target.startsWith('/storage/v1/object/') && e.method !== 'GET');
    }, 'an upload at the stand-in');
    const authorization = upload.headers.find(([name]) => name.toLowerCase() === 'authorization')?.[1];
    assert.match(authorization, /^Bearer /);
    assert.equal(claims(authorization.slice('Bearer '.length)).sub, user.id);
  });

  test('a restart with the same home restores the session from the vault alone', async () => {
    await session.restart();
    const { page } = session.app;
    await page.waitForFunction(() => location.pathname === '/projects', { timeout: 30000 });
    assert.deepEqual(await authTokenKeys(page), []);
    assert.deepEqual(filesHolding(session.dirs.base, refreshToken), [], 'the refresh token lies in no file in the clear');
    await assertNoUnexpectedViolations(page, session.app.violations);
  });

  test('a sign-out while the stand-in is unreachable stays signed out after it returns and after a restart', async () => {
    const { page } = session.app;
    await page.evaluate(() => {
      history.pushState(null, '', '/profile');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    const [signOut] = await page.$$('xpath/.//button[normalize-space()="Sign Out"]').then(async (found) =>
      found.length ? found : [await page.waitForSelector('xpath/.//button[normalize-space()="Sign Out"]')],
    );
    await session.backend.close();
    await signOut.click();
    await page.waitForFunction(() => location.pathname === '/auth', { timeout: 30000 });
    await page.waitForFunction(() => document.body.innerText.includes('Other devices may still be signed in'));
    await session.restartBackend();
    await page.reload();
    await page.waitForFunction(() => location.pathname === '/auth' && document.querySelector('form[aria-label="Login"]'));
    assert.equal(await page.evaluate(() => localStorage.getItem('qz-durable-signout-pending')), null, 'the clear was confirmed');
    await assertNoUnexpectedViolations(page, session.app.violations);

    await session.restart();
    await session.app.page.waitForFunction(() => location.pathname === '/auth' && document.querySelector('form[aria-label="Login"]'), {
      timeout: 30000,
    });
    assert.deepEqual(await authTokenKeys(session.app.page), []);
    await assertNoUnexpectedViolations(session.app.page, session.app.violations);
  });
});
