// Password sign-in in the real window against the backend stand-in: the
// "/auth" form signs a confirmed user in and lands on the projects screen,
// and every request the page made passed the window's policy.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from '../lib/app.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';

describe('password sign-in', () => {
  const session = useApp({ backend: true });

  test('a confirmed user signs in with the form and lands on projects', async () => {
    const user = await createUser(session.backend);
    await signInWithPassword(session.app.page, user);
    await session.app.page.waitForFunction(() => document.querySelector('main h1')?.textContent === 'Projects');
    const log = await requestLog(session.backend);
    assert.ok(
      log.some((e) => e.method === 'POST' && e.target.startsWith('/auth/v1/token?grant_type=password')),
      'the sign-in reached the stand-in',
    );
    const stored = await session.app.page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('auth-token')));
    assert.deepEqual(stored, [], 'no session in local storage');
  });
});
