// Files the page hands to the core in the real window: a large export passes
// the bridge in one call into a temporary Downloads folder (never
// overwriting), the minutes note lands beside its meeting's recording, and the
// local retention choice round-trips.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { redirectDownloads } from '../lib/downloads.mjs';

const FIVE_MB = 5 * 1024 * 1024;

describe('page downloads', () => {
  const session = useApp({
    prepare: async ({ dirs }) => {
      redirectDownloads(dirs);
      return {};
    },
  });

  /** Saves `size` bytes of a fixed pattern the way the page's download path does: one save_download call. */
  const saveInPage = (fileName, size) =>
    session.app.page.evaluate(
      async (name, n) => {
        const contents = new Array(n);
        for (let i = 0; i < n; i++) contents[i] = (i * 31 + 7) & 255;
        try {
          return { ok: true, value: await window.__SHELL_INTERNALS__.invoke('save_download', { fileName: name, contents }) };
        } catch (error) {
          return { ok: false, error };
        }
      },
      fileName,
      size,
    );
  const pattern = (n) => {
    const out = Buffer.alloc(n);
    for (let i = 0; i < n; i++) out[i] = (i * 31 + 7) & 255;
    return out;
  };
  const sha = (b) => createHash('sha256').update(b).digest('hex');

  test('a 5 MB export reaches Downloads byte-identical in one call, and a second never overwrites it', { timeout: 120000 }, async () => {
    const { downloads } = session.dirs;
    const first = await saveInPage('MOM_Big_2026-01-01.pdf', FIVE_MB);
    assert.deepEqual(first, { ok: true, value: join(downloads, 'MOM_Big_2026-01-01.pdf') });
    assert.equal(sha(readFileSync(first.value)), sha(pattern(FIVE_MB)));

    const second = await saveInPage('MOM_Big_2026-01-01.pdf', 10);
    assert.deepEqual(second, { ok: true, value: join(downloads, 'MOM_Big_2026-01-01 (1).pdf') });
    assert.equal(sha(readFileSync(first.value)), sha(pattern(FIVE_MB)));
    assert.deepEqual(readFileSync(second.value), pattern(10));
  });

  test('export names are sanitised by the core and stay inside Downloads', async () => {
    const { downloads } = session.dirs;
    const saved = await invokeInPage(session.app.page, 'save_download', { fileName: '../Q3: plan?.csv', contents: [34, 49, 34] });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    assert.equal(join(saved.value, '..'), downloads);
    assert.ok(readdirSync(downloads).some((n) => n.endsWith('.csv')));
  });

  test('the local retention choice round-trips', async () => {
    for (const retention of ['days_30', 'after_upload_and_transcription', 'keep_until_deleted']) {
      const set = await invokeInPage(session.app.page, 'set_local_retention', { retention });
      assert.equal(set.ok, true, JSON.stringify(set));
      assert.deepEqual(await invokeInPage(session.app.page, 'get_local_retention'), { ok: true, value: retention });
    }
  });

  test('the minutes note lands beside the recording, named after it', async () => {
    const folder = join(session.dirs.appdata, 'Quorvel', 'recordings');
    mkdirSync(folder, { recursive: true });
    const recording = join(folder, 'recording_1700000000.ogg');
    writeFileSync(recording, 'OggS');
    const registered = await invokeInPage(session.app.page, 'register_local_recording', {
      meetingId: 'm-notes',
      userId: 'u1',
      filePath: recording,
      displayName: '2026-10-15 Acme - Sync',
    });
    assert.equal(registered.ok, true, JSON.stringify(registered));
    const contents = '---\ntitle: "Sync"\n---\n\n# Sync\n';
    const saved = await invokeInPage(session.app.page, 'save_meeting_markdown', {
      meetingId: 'm-notes',
      suggestedStem: 'ignored stem',
      contents,
    });
    assert.deepEqual(saved, { ok: true, value: join(folder, '2026-10-15 Acme - Sync.md') });
    assert.equal(readFileSync(saved.value, 'utf8'), contents);
  });
});
