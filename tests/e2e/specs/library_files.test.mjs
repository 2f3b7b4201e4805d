// The recordings folder through the page's bridge of the real executable:
// registration takes only recording files (never the minutes beside them),
// and a save of the minutes never waits on what stands in their place.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, constants, existsSync, lstatSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, launch, makeUserDirs } from '../lib/app.mjs';

describe('library files', () => {
  let dirs;
  let app;
  let folder;
  before(async () => {
    dirs = makeUserDirs();
    folder = join(dirs.appdata, 'Quorvel', 'recordings');
    mkdirSync(folder, { recursive: true });
    app = await launch(dirs);
  });
  after(async () => {
    await app?.stop();
    dirs?.cleanup();
  });

  const register = (meetingId, filePath, displayName) =>
    invokeInPage(app.page, 'register_local_recording', { meetingId, userId: 'u1', filePath, displayName });

  test('minutes handed to register_local_recording are refused and survive the retention sweep', async () => {
    const minutes = join(folder, 'Weekly sync.md');
    writeFileSync(minutes, '# Weekly sync\n');
    assert.deepEqual(await register('m-minutes', minutes, 'Weekly sync'), { ok: false, error: 'Access denied: not a recording in the recordings directory' });

    assert.equal((await invokeInPage(app.page, 'set_local_retention', { retention: 'after_upload_and_transcription' })).ok, true);
    assert.equal((await invokeInPage(app.page, 'mark_local_recording_processed', { meetingId: 'm-minutes' })).ok, true);
    assert.equal(readFileSync(minutes, 'utf8'), '# Weekly sync\n');

    // A recording beside them is still registered and named after its meeting.
    const recording = join(folder, 'recording_1700000000.ogg');
    writeFileSync(recording, 'OggS');
    assert.deepEqual(await register('m-audio', recording, 'Standup'), { ok: true, value: join(folder, 'Standup.ogg') });
    assert.equal(existsSync(recording), false);
  });

  const replacements = [
    { name: 'a pipe', stem: 'Piped', make: (p) => execFileSync('mkfifo', [p]) },
    { name: 'a folder', stem: 'Foldered', make: (p) => mkdirSync(p) },
  ];
  for (const r of replacements) {
    test(`minutes replaced by ${r.name}: the save writes a fresh file and later saves go on`, { timeout: 60000 }, async () => {
      const save = (meetingId, contents) =>
        invokeInPage(app.page, 'save_meeting_markdown', { meetingId, suggestedStem: r.stem, contents });
      const plain = join(folder, `${r.stem}.md`);
      assert.deepEqual(await save(`m-${r.stem}`, 'v1'), { ok: true, value: plain });
      rmSync(plain);
      r.make(plain);
      try {
        assert.deepEqual(await save(`m-${r.stem}`, 'v2'), { ok: true, value: join(folder, `${r.stem} (1).md`) });
        assert.equal(readFileSync(join(folder, `${r.stem} (1).md`), 'utf8'), 'v2');
        assert.equal(lstatSync(plain).isFile(), false);
        // Another meeting's save is not held up.
        assert.deepEqual(await save(`m-${r.stem}-other`, 'other'), { ok: true, value: join(folder, `${r.stem} (2).md`) });
      } finally {
        // A save still blocked on the pipe is released by its write side.
        if (lstatSync(plain).isFIFO()) {
          try {
            closeSync(openSync(plain, constants.O_WRONLY | constants.O_NONBLOCK));
          } catch {
            /* nobody reading */
          }
        }
      }
    });
  }
});
