// The page's secret store ("plugin:vault|..."): a snapshot in the data folder
// written, unloaded and read back through the bridge; other paths and unknown
// vault commands are refused.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';

describe('vault plugin', () => {
  let snapshotPath;
  const session = useApp({
    prepare({ dirs }) {
      snapshotPath = join(dirs.appdata, 'com.ostrany.quorvel', 'quorvel-auth-v2.hold');
    },
  });

  const vault = (command, args = {}) => invokeInPage(session.app.page, `plugin:vault|${command}`, { snapshotPath, ...args });
  const password = 'e2e password';

  test('a record survives save, unload and a new load', async () => {
    assert.deepEqual(await vault('initialize', { password }), { ok: true, value: null });
    assert.deepEqual(await vault('create_client', { client: 'session' }), { ok: true, value: null });
    assert.deepEqual(await vault('save_store_record', { client: 'session', key: 'token', value: [1, 2, 3, 250] }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await vault('save'), { ok: true, value: null });
    assert.equal(existsSync(snapshotPath), true);
    assert.equal(statSync(snapshotPath).mode & 0o777, 0o600);
    assert.deepEqual(await vault('destroy'), { ok: true, value: null });

    assert.deepEqual(await vault('initialize', { password }), { ok: true, value: null });
    assert.deepEqual(await vault('load_client', { client: 'session' }), { ok: true, value: null });
    assert.deepEqual(await vault('get_store_record', { client: 'session', key: 'token' }), {
      ok: true,
      value: [1, 2, 3, 250],
    });
  });

  test('another password does not open the snapshot', async () => {
    await vault('destroy');
    const reply = await vault('initialize', { password: 'wrong' });
    assert.deepEqual(reply, { ok: false, error: 'Wrong password or damaged vault file' });
  });

  test('a path outside the data folder is refused', async () => {
    const elsewhere = join(session.dirs.base, 'elsewhere.hold');
    const reply = await invokeInPage(session.app.page, 'plugin:vault|initialize', { snapshotPath: elsewhere, password });
    assert.deepEqual(reply, { ok: false, error: `Vault path not allowed: ${elsewhere}` });
    assert.equal(existsSync(elsewhere), false);
  });

  test('procedures are not supported', async () => {
    assert.deepEqual(await vault('execute_procedure'), { ok: false, error: 'Vault procedures are not supported' });
  });
});
