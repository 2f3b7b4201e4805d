// The updater: no endpoint, a package whose signature does not verify, a
// verified package (not installed on Linux), no newer version. Manifest and
// packages come from a loopback server, signed here with Debian's minisign.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { serve } from '../lib/server.mjs';

const b64 = (text) => Buffer.from(text).toString('base64');

function signer(dir) {
  execFileSync('minisign', ['-G', '-W', '-p', join(dir, 'k.pub'), '-s', join(dir, 'k.key')], { stdio: 'ignore' });
  return {
    pubkey: b64(readFileSync(join(dir, 'k.pub'), 'utf8')),
    sign(name, bytes) {
      const file = join(dir, name);
      writeFileSync(file, bytes);
      execFileSync('minisign', ['-S', '-s', join(dir, 'k.key'), '-m', file], { stdio: 'ignore' });
      return b64(readFileSync(`${file}.minisig`, 'utf8'));
    },
  };
}

describe('updater without endpoints', () => {
  // The build's own endpoint is switched off for this run.
  const session = useApp({ prepare: () => ({ env: { QUORVEL_DEV_UPDATER_ENDPOINT: '' } }) });

  test('every check fails with the no-endpoint text', async () => {
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:updater|check'), {
      ok: false,
      error: 'Updater does not have any endpoints set.',
    });
  });
});

describe('updater with a signed manifest', () => {
  let server;
  let manifest;
  let entry;
  const session = useApp({
    async prepare({ dirs }) {
      const keys = signer(dirs.base);
      const good = Buffer.from('the new quorvel build\n');
      const goodSig = keys.sign('good.bin', good);
      const tampered = Buffer.from('the new quorvel build, changed after signing\n');
      server = await serve({
        '/latest.json': () => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify(manifest) }),
        '/good.bin': { body: good },
        '/tampered.bin': { body: tampered },
      });
      entry = (file) => ({ 'linux-x86_64': { url: `${server.url}/${file}`, signature: goodSig } });
      manifest = { version: '9.0.0', notes: 'n', pub_date: '2026-12-01T00:00:00Z', platforms: entry('tampered.bin') };
      return {
        env: { QUORVEL_DEV_UPDATER_ENDPOINT: `${server.url}/latest.json`, QUORVEL_DEV_UPDATER_PUBKEY: keys.pubkey },
      };
    },
    teardown: () => server?.close(),
  });

  test('a package whose signature does not verify is refused', async () => {
    manifest.platforms = entry('tampered.bin');
    const offer = await invokeInPage(session.app.page, 'plugin:updater|check');
    assert.equal(offer.ok, true);
    assert.equal(offer.value.version, '9.0.0');
    assert.equal(offer.value.currentVersion, '1.1.3');
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:updater|download_and_install'), {
      ok: false,
      error: 'The signature verification failed',
    });
  });

  test('a verified package is not installed on this platform', async () => {
    manifest.platforms = entry('good.bin');
    assert.equal((await invokeInPage(session.app.page, 'plugin:updater|check')).ok, true);
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:updater|download_and_install'), {
      ok: false,
      error: 'Installing updates is not supported on this platform',
    });
  });

  test('no newer version answers null', async () => {
    manifest.version = '1.1.3';
    assert.deepEqual(await invokeInPage(session.app.page, 'plugin:updater|check'), { ok: true, value: null });
    assert.equal((await invokeInPage(session.app.page, 'plugin:updater|install')).ok, false);
  });
});
