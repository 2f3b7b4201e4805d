// The profile page's recording cards in the real window: "Recordings on this
// computer" shows the core's recordings folder with its count and size, and
// its retention choice reaches the core and reads back after the page is
// left and shown again; "Keep uploaded recordings" saves the choice in the
// user's profile row at the stand-in and reads it back the same way.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { openScreen } from '../lib/navigate.mjs';
import { recordingsDir } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { makeWav, rowOf } from '../lib/uploads.mjs';
import { until } from '../lib/wait.mjs';

const checkedValue = (page, name) =>
  page.evaluate((n) => document.querySelector(`input[name="${n}"]:checked`)?.value ?? null, name);

/** Clicks the radio choice whose label starts with `label`. */
async function choose(page, label) {
  const option = await page.waitForSelector(`xpath/.//label[starts-with(normalize-space(), "${label}")]//input`, {
    timeout: 15000,
  });
  await option.click();
}

/** Leaves the profile page and shows it again, so every card reads its value afresh. */
async function reopenProfile(page, selector) {
  await openScreen(page, '/projects', '[data-testid="projects-screen"]');
  await openScreen(page, '/profile', selector);
}

describe('recording cards of the profile page', () => {
  const session = useApp({ backend: true });
  let user;
  async function onProfile(selector) {
    if (!user) {
      user = await createUser(session.backend);
      await signInWithPassword(session.app.page, user);
    }
    await openScreen(session.app.page, '/profile', selector);
  }

  test('the recordings folder and its local retention choice round-trip through the core', { timeout: 120000 }, async () => {
    const { page } = session.app;
    const folder = recordingsDir(session.dirs);
    mkdirSync(folder, { recursive: true });
    const recording = join(folder, 'recording_1765500000.wav');
    makeWav(recording, { seconds: 2 });
    const kb = statSync(recording).size / 1024;
    await onProfile('[data-testid="recordings-folder-summary"]');

    assert.equal(await page.$eval('[data-testid="recordings-folder-path"]', (e) => e.textContent), folder);
    await page.waitForFunction(
      (want) => document.querySelector('[data-testid="recordings-folder-summary"]')?.textContent === want,
      { timeout: 15000 },
      `1 recording · ${kb >= 10 ? Math.round(kb) : kb.toFixed(1)} KB`,
    );

    const choices = [
      ['Delete after 30 days', 'days_30'],
      ['Delete once uploaded and transcribed', 'after_upload_and_transcription'],
      ['Keep until I delete them', 'keep_until_deleted'],
    ];
    for (const [label, value] of choices) {
      await page.waitForFunction(() => !document.querySelector('input[name="local-retention"]')?.disabled, { timeout: 15000 });
      await choose(page, label);
      await page.waitForFunction(
        () => document.querySelector('[data-testid="recordings-folder"] [role="status"]')?.textContent.startsWith('Saved.'),
        { timeout: 15000 },
      );
      assert.deepEqual(await invokeInPage(page, 'get_local_retention'), { ok: true, value });
      await reopenProfile(page, '[data-testid="recordings-folder-summary"]');
      await until(async () => (await checkedValue(page, 'local-retention')) === value, `${value} shown after a fresh read`);
    }
    // A recording of no meeting is kept by every choice.
    assert.ok(statSync(recording).isFile());
  });

  test('the uploaded-recordings choice is saved in the profile and read back', { timeout: 120000 }, async () => {
    const { page } = session.app;
    const selector = 'input[name="audio-retention"]';
    await onProfile(selector);
    await until(async () => (await checkedValue(page, 'audio-retention')) === '30_days', 'the default choice');

    for (const [label, value, notice] of [
      ['Delete right after transcription', 'delete_after_processing', 'Recordings will be deleted right after transcription'],
      ['Keep 30 days, then delete', '30_days', 'Recordings will be kept 30 days'],
    ]) {
      await page.waitForFunction((s) => !document.querySelector(s)?.closest('fieldset').disabled, { timeout: 15000 }, selector);
      await choose(page, label);
      await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: 15000 }, notice);
      assert.equal((await rowOf(session.backend, 'profiles', user.id)).audio_retention, value);
      await reopenProfile(page, selector);
      await until(async () => (await checkedValue(page, 'audio-retention')) === value, `${value} shown after a fresh read`);
    }
  });
});
