// Importing audio in the real window: a WAV made with sox reaches the
// confirmation with the title from its name, a FLAC file and an empty file
// are refused with their texts, and a 3-hour Opus file is checked and
// previewed without the renderer's memory growing past a bound (the preview
// does not decode it whole).
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { openImportChooser } from '../lib/import_host.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

/** Resident memory of the application's renderer processes (its process group), from /proc. */
function rendererRssBytes(groupId) {
  let total = 0;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const pgrp = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
      if (pgrp !== groupId) continue;
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) total += Number(rss[1]) * 1024;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return total;
}

const sox = (...args) => execFileSync('sox', args, { stdio: 'ignore' });
const bodyText = (page) => page.evaluate(() => document.body.innerText);
const waitForText = (page, text, timeout = 30000) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), { timeout }, text);

/** Closes the import's own dialog; the New Meeting form that hosts the chooser stays open. */
async function closeDialog(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(
    () =>
      ![...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')].some((d) =>
        d.textContent.includes('Import Audio File'),
      ),
    { timeout: 10000 },
  );
}

describe('audio import', () => {
  const session = useApp({ backend: true });
  let files;
  let input = null;

  before(async () => {
    const dir = session.dirs.base;
    files = {
      wav: join(dir, 'team_sync-2024.final.wav'),
      flac: join(dir, 'interview.flac'),
      empty: join(dir, 'empty.wav'),
      opus: join(dir, 'all-hands.opus'),
    };
    sox('-n', '-r', '16000', '-c', '1', files.wav, 'synth', '2', 'sine', '440');
    sox('-n', '-r', '16000', '-c', '1', files.flac, 'synth', '1', 'sine', '440');
    writeFileSync(files.empty, '');

    const user = await createUser(session.backend);
    await session.backend.control('POST', 'seed', {
      rows: { projects: [{ id: `p-${user.id}`, user_id: user.id, name: 'Imports' }] },
    });
    await signInWithPassword(session.app.page, user);
    input = await openImportChooser(session.app.page, `p-${user.id}`);
  });

  test('a WAV made with sox shows the confirmation with the title from its name', async () => {
    assert.ok(input, 'the New Meeting form hosts the audio import');
    const { page } = session.app;
    await input.uploadFile(files.wav);
    await waitForText(page, 'Import Audio File');
    const title = await page.$eval('#import-meeting-title', (el) => el.value);
    assert.equal(title, 'team sync 2024.final');
    assert.ok((await bodyText(page)).includes('WAV'));
    await closeDialog(page);
    await waitForText(page, 'Import cancelled');
  });

  test('a FLAC file and an empty file are refused with their texts', async () => {
    assert.ok(input, 'the New Meeting form hosts the audio import');
    const { page } = session.app;
    for (const [file, text] of [
      [files.flac, 'FLAC files are not supported. Please convert to MP3 or M4A.'],
      [files.empty, 'Empty File'],
    ]) {
      await input.uploadFile(file);
      await waitForText(page, 'Cannot Import File');
      assert.ok((await bodyText(page)).includes(text), text);
      const [gotIt] = await page.$$('xpath/.//button[normalize-space()="Got It"]');
      await gotIt.click();
      await page.waitForFunction(() => !document.querySelector('[role="alertdialog"]'), { timeout: 10000 });
    }
  });

  test('a 3-hour Opus file imports without the renderer memory growing past a bound', async () => {
    assert.ok(input, 'the New Meeting form hosts the audio import');
    const { page } = session.app;
    // Three hours of quiet noise at a low bitrate: a few megabytes on disk, hundreds decoded.
    execFileSync('sh', ['-c', `sox -n -r 16000 -c 1 -b 16 -t wav - synth 10800 pinknoise vol 0.01 | opusenc --quiet --bitrate 6 --comp 0 - '${files.opus}'`]);
    const before = rendererRssBytes(session.app.child.pid);
    await input.uploadFile(files.opus);
    await waitForText(page, 'Import Audio File', 60000);
    await waitForText(page, 'Preview may be limited for this audio format', 60000);
    const title = await page.$eval('#import-meeting-title', (el) => el.value);
    assert.equal(title, 'all hands');
    const after = rendererRssBytes(session.app.child.pid);
    // Decoding three hours whole would hold hundreds of megabytes of samples (at 48 kHz, over 2 GB).
    assert.ok(after - before < 150 * 1024 * 1024, `the renderer grew by ${after - before} bytes`);
    await closeDialog(page);
  });
});
