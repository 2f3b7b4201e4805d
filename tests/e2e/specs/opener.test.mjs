// Outside targets go to the system's handler (a recording stand-in for
// xdg-open on PATH), started with an argument list; refused targets never do.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { until } from '../lib/wait.mjs';

describe('opener and shell open', () => {
  let record;
  const session = useApp({
    prepare({ dirs }) {
      const bin = join(dirs.base, 'bin');
      mkdirSync(bin);
      record = join(dirs.base, 'opened.txt');
      const handler = join(bin, 'xdg-open');
      writeFileSync(handler, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${record}'; done\n`);
      chmodSync(handler, 0o755);
      return { env: { PATH: `${bin}:${process.env.PATH}` } };
    },
  });
  const opened = () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);

  test('a target=_blank link goes to the system handler, the window stays', async () => {
    await session.app.page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://example.invalid/docs?a=1&b=$(id)';
      a.target = '_blank';
      a.textContent = 'docs';
      document.body.appendChild(a);
      a.click();
    });
    await until(() => opened().length === 1, 'the handler to run');
    assert.deepEqual(opened(), ['https://example.invalid/docs?a=1&b=$(id)']);
    assert.equal(session.app.page.url().startsWith('quorvel-app://localhost/'), true);
  });

  test('a plain link to an outside page is vetoed and handed to the system handler', async () => {
    const before = opened().length;
    await session.app.page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://example.invalid/plain';
      document.body.appendChild(a);
      a.click();
    });
    await until(() => opened().length === before + 1, 'the handler to run');
    assert.equal(opened().at(-1), 'https://example.invalid/plain');
    assert.equal(session.app.page.url().startsWith('quorvel-app://localhost/'), true);
  });

  const cases = [
    { name: 'shell open within the pattern', cmd: 'plugin:shell|open', args: { path: 'mailto:team@example.invalid' }, ok: true },
    { name: 'shell open of a file target', cmd: 'plugin:shell|open', args: { path: 'file:///etc/passwd' }, ok: false },
    { name: 'shell open of a settings page outside the two', cmd: 'plugin:shell|open', args: { path: 'ms-settings:privacy-webcam' }, ok: false },
    { name: 'opener of a script URL', cmd: 'plugin:opener|open_url', args: { url: 'javascript:alert(1)' }, ok: false },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const before = opened().length;
      const reply = await invokeInPage(session.app.page, c.cmd, c.args);
      assert.equal(reply.ok, c.ok, JSON.stringify(reply));
      if (c.ok) await until(() => opened().length === before + 1, 'the handler to run');
      else assert.equal(opened().length, before);
    });
  }
});
