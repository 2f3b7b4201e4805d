// The page's backend client in the real window: a password sign-in at the
// stand-in, a table read, and a change made by a second client (node, the
// same client library) that reaches the page over realtime; every request
// passes the window's policy.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { root, useApp } from '../lib/app.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const standInRequire = createRequire(join(root, 'dev/backend/package.json'));
const { createClient } = standInRequire('@supabase/supabase-js');
const WebSocket = standInRequire('ws');

describe('backend client in the window', () => {
  const session = useApp({ backend: true });

  test('signs in, reads a table and receives a change made by a second client', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    await until(async () => (await requestLog(session.backend)).some((e) => e.target.startsWith('/rest/v1/profiles')), 'a table read');

    const info = await (await fetch(`${session.backend.url}/__control/info`)).json();
    const other = createClient(session.backend.url, info.publishableKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket },
    });
    const signedIn = await other.auth.signInWithPassword({ email: user.email, password: user.password });
    assert.equal(signedIn.error, null);
    // The page joins its change feed shortly after signing in: insert until a change reaches it.
    const seen = () => page.evaluate(() => document.body.innerText.includes('on another device'));
    for (let i = 0; !(await seen()); i++) {
      assert.ok(i < 30, 'no change reached the page');
      const inserted = await other.from('projects').insert({ user_id: user.id, name: `From another device ${i}` });
      assert.equal(inserted.error, null);
      await until(seen, 'the change', { attempts: 40 }).catch(() => false);
    }
    await other.auth.signOut({ scope: 'local' });
  });
});
