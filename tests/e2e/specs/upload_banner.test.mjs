// The upload banner over both queues in the real window: a recording the
// core's queue failed (its validation refused) and a picked file the page's
// own queue failed (its storage upload refused until the attempts ran out)
// are counted together; "Try again" sends both up again, and "Dismiss" stops
// reporting both: the core keeps the recording on disk, the page's queue
// drops the entry with its bytes.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { openProject } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import {
  controlJson,
  coreEntry,
  createMeetingFromPickedFile,
  enqueueInCore,
  makeWav,
  pageQueueEntries,
  rowOf,
  seedMeeting,
  sha256,
  storedObject,
} from '../lib/uploads.mjs';
import { until } from '../lib/wait.mjs';

const bannerText = (page) => page.evaluate(() => document.querySelector('[data-testid="upload-banner"]')?.textContent ?? null);

async function waitBanner(page, text) {
  await page.waitForFunction(
    (t) => document.querySelector('[data-testid="upload-banner"]')?.textContent.includes(t),
    { timeout: 60000 },
    text,
  );
}

async function waitBannerGone(page) {
  await page.waitForFunction(() => !document.querySelector('[data-testid="upload-banner"]'), { timeout: 60000 });
}

async function waitToast(page, text) {
  await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: 30000 }, text);
}

describe('upload banner over both queues', () => {
  const session = useApp({ backend: true });
  let user;
  let round = 0;

  /** One failed entry in each queue, both counted by the banner. */
  async function failOneInEachQueue() {
    const { page } = session.app;
    const { backend } = session;
    round += 1;
    if (!user) {
      user = await createUser(backend);
      await signInWithPassword(page, user);
    }

    // The core's queue: the validation refuses the recording, which fails it for good at once.
    const core = await seedMeeting(backend, user.id, { title: `Recorded ${round}` });
    core.file = join(session.dirs.base, `recorded-${round}.wav`);
    core.bytes = makeWav(core.file, { tone: 200 + round * 50 });
    await backend.control('POST', 'fault', {
      method: 'POST',
      path: '/functions/v1/validate-upload',
      status: 200,
      body: { allowed: false, reason: 'Storage limit reached' },
      count: 1,
    });
    const token = (await controlJson(backend, 'POST', 'session', { userId: user.id })).access_token;
    core.id = await enqueueInCore(page, core, { userId: user.id, file: core.file, token });
    const failed = await until(async () => {
      const e = await coreEntry(page, core.id);
      return e?.status === 'failed' ? e : null;
    }, "the core's entry to fail");
    assert.equal(failed.errorMessage, 'Upload validation rejected by server');
    await waitBanner(page, '1 recording failed to upload');

    // The page's own queue: every storage upload of the user's folder is refused until its attempts run out.
    await backend.control('POST', 'fault', {
      method: 'POST',
      path: `/storage/v1/object/meeting-files/${user.id}/*`,
      status: 500,
      body: { statusCode: '500', error: 'Internal', message: 'storage is down' },
      count: 0,
    });
    const picked = { file: join(session.dirs.base, `picked ${round}.wav`) };
    picked.bytes = makeWav(picked.file, { seconds: 3, tone: 600 + round * 50 });
    await openProject(page, core.projectId);
    picked.meetingId = await createMeetingFromPickedFile(page, core.projectId, picked.file);
    picked.key = `${user.id}/${picked.meetingId}.wav`;
    // Five attempts with waits of 2, 4, 8 and 16 s between them.
    const entry = await until(
      async () => (await pageQueueEntries(page)).find((e) => e.meetingId === picked.meetingId && e.status === 'failed'),
      "the page queue's entry to fail",
      { attempts: 900, every: 100 },
    );
    assert.equal(entry.retryCount, 5);
    assert.equal(entry.bytes, picked.bytes.length, 'the failed entry still holds the picked bytes');
    await waitBanner(page, '2 recordings failed to upload');
    assert.equal((await rowOf(backend, 'meetings', picked.meetingId)).sync_status, 'failed');
    await backend.control('DELETE', 'faults');
    return { core, picked };
  }

  test('"Try again" sends the failed entry of each queue up again, byte for byte', { timeout: 240000 }, async () => {
    const { page } = session.app;
    const { backend } = session;
    const { core, picked } = await failOneInEachQueue();

    await page.click('[data-testid="upload-banner"] button::-p-text(Try again)');
    await waitToast(page, 'Retrying 2 recordings…');
    for (const { key, bytes } of [core, picked]) {
      const stored = await until(() => storedObject(backend, key), `${key} in storage`, { attempts: 600, every: 100 });
      assert.equal(sha256(stored), sha256(bytes), `${key} is stored byte for byte`);
    }
    await waitBannerGone(page);
    assert.equal((await coreEntry(page, core.id)).status, 'synced');
    await until(async () => !(await pageQueueEntries(page)).some((e) => e.meetingId === picked.meetingId), 'the page entry removed');
    for (const id of [core.meetingId, picked.meetingId]) {
      await until(async () => (await rowOf(backend, 'meetings', id)).sync_status === 'synced', `meeting ${id} synced`);
    }
  });

  test('"Dismiss" stops reporting both: the recording stays on disk, the picked bytes leave the page', { timeout: 240000 }, async () => {
    const { page } = session.app;
    const { backend } = session;
    const { core, picked } = await failOneInEachQueue();

    await page.click('[aria-label="Dismiss the warning about 2 recordings that failed to upload"]');
    const dialog = await page.waitForSelector('[role="alertdialog"]', { timeout: 10000 });
    assert.equal(await dialog.$eval('h2', (h) => h.textContent), 'Stop reporting 2 recordings?');
    await dialog.$$eval('button', (buttons) => buttons.find((b) => b.textContent === 'Dismiss').click());
    await waitToast(page, 'Stopped reporting 2 recordings');
    await waitBannerGone(page);
    assert.equal(await page.$('[role="alertdialog"]'), null, 'the dialog closed');

    assert.equal((await coreEntry(page, core.id)).status, 'cancelled');
    assert.ok(existsSync(core.file), 'the recording stays on this computer');
    assert.deepEqual(
      (await pageQueueEntries(page)).filter((e) => e.meetingId === picked.meetingId),
      [],
      'the picked entry and its bytes are gone from the page',
    );
    assert.equal(await bannerText(page), null);
    for (const key of [core.key, picked.key]) assert.equal(await storedObject(backend, key), null, `${key} never stored`);
  });
});
