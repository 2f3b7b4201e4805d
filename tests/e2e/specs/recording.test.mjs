// Recording in the real window against the real core (synthetic capture):
// the panel's whole road from start to playback, a reload during a recording,
// a recording started before the panel opened, a hidden window saving a
// chunk, and the page's own length cap.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import {
  click,
  closeRecorder,
  fileDigest,
  finishedRecordings,
  openProject,
  openRecorder,
  playerBlobDigest,
  playPlayer,
  recoveryFiles,
  reloadPage,
  signedIn,
  startFromPanel,
  waitStatus,
  waitText,
} from '../lib/recorder.mjs';
import { startKeyring } from '../lib/keyring.mjs';
import { until } from '../lib/wait.mjs';

// Where the page's secret store keeps the signed-in session.
const vaultFile = (dirs) => join(dirs.appdata, 'com.ostrany.quorvel', 'quorvel-auth-v2.hold');

const synthetic = { env: { QUORVEL_AUDIO_BACKEND: 'synthetic' } };

describe('recording from the panel', () => {
  const session = useApp({ backend: true, prepare: () => synthetic });

  test('a recording started before the panel opened shows the previous-recording card', { timeout: 180000 }, async () => {
    const { page } = session.app;
    await signedIn(session);
    assert.deepEqual(await invokeInPage(page, 'start_recording', { sources: ['microphone'] }), { ok: true, value: null });
    // The orphan prompt ran at load, before this start: nothing asks now.
    await openRecorder(page);
    await click(page, 'span', 'I have the right to record or process this');
    await click(page, 'button', 'Start Recording');
    await waitText(page, 'Another Recording Is Still Running');
    await click(page, 'button', 'Stop the previous recording');
    await waitText(page, 'Unsaved Recording Found');
    await click(page, 'button', 'Recover Recording');
    await waitText(page, 'Recording recovered');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    await closeRecorder(page);
  });

  test('start, level, pause, resume, stop, and the player plays the file that is on disk', { timeout: 180000 }, async () => {
    const { page } = session.app;
    await openRecorder(page);
    await startFromPanel(page);
    await page.waitForFunction(() => Number(document.querySelector('canvas[role="meter"]')?.dataset.level) > 0, {
      timeout: 30000,
    });
    await click(page, 'button', 'Pause');
    await waitStatus(page, 'paused');
    await click(page, 'button', 'Resume');
    await waitStatus(page, 'recording');
    await page.waitForFunction(() => document.querySelector('[data-testid="recording-timer"]')?.textContent >= '0:02', {
      timeout: 30000,
    });
    await click(page, 'button', 'Stop');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    const files = finishedRecordings(session.dirs);
    assert.equal(files.length, 1);
    const played = await playerBlobDigest(page);
    assert.deepEqual({ size: played.size, sha: played.sha }, fileDigest(files[0]));
    assert.equal(played.type, 'audio/ogg');
    const playing = await playPlayer(page);
    assert.ok(playing.played > 0.2);
    await click(page, 'button', 'Clear & Re-record');
    await click(page, 'button', 'Discard & Re-record');
    await until(() => finishedRecordings(session.dirs).length === 0, 'the cleared recording to be deleted');
    await closeRecorder(page);
  });

  test('a hidden window saves a chunk at once while recording', { timeout: 180000 }, async () => {
    const { page } = session.app;
    await openRecorder(page);
    await startFromPanel(page);
    const before = recoveryFiles(session.dirs).filter((f) => /chunk_/.test(f)).length;
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    // The core's own chunk timer runs every 10 s; this one comes from the page's save.
    await until(() => recoveryFiles(session.dirs).filter((f) => /chunk_/.test(f)).length > before, 'a chunk file');
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    });
    await click(page, 'button', 'Stop');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    await click(page, 'button', 'Clear & Re-record');
    await click(page, 'button', 'Discard & Re-record');
    await closeRecorder(page);
  });

  test("the page's 4-hour cap stops the recording with its notice", { timeout: 180000 }, async () => {
    const { page } = session.app;
    await openRecorder(page);
    await startFromPanel(page);
    // The page clock jumps four hours ahead; the core's own cap is not reached.
    await page.evaluate(() => {
      const real = Date.now.bind(Date);
      Date.now = () => real() + 4 * 3600 * 1000;
    });
    await waitText(page, 'The 4 hours limit for a single meeting was reached.');
    await waitText(page, 'Recording stopped');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    assert.equal((await invokeInPage(page, 'get_status')).value, 'stopped');
  });

});

// A reload while the core records leaves a recording that no screen owns:
// the reloaded page asks about it, keeps it, and Record Live recovers it.
// The session has to survive the reload, so the secret store is a real one
// (the vault keeps the session across documents). The recording is started
// through the bridge: a recording of the panel itself would make the reload
// ask the page's leave question, which this web view answers with its own
// native dialog, out of the test driver's reach.
describe('a reload during a recording', () => {
  let keyring;
  const session = useApp({
    backend: true,
    async prepare({ dirs }) {
      keyring = await startKeyring(dirs);
      return { env: { ...synthetic.env, ...keyring.env } };
    },
    teardown: () => keyring?.close(),
  });

  test('asks about the recording left running, keeps it, and Record Live recovers it', { timeout: 180000 }, async () => {
    const { page } = session.app;
    const { projectId } = await signedIn(session);
    await until(() => existsSync(vaultFile(session.dirs)), 'the session in the vault');
    // The recorder has been used in this document before the reload.
    await openRecorder(page);
    await startFromPanel(page);
    await click(page, 'button', 'Stop');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    await click(page, 'button', 'Clear & Re-record');
    await click(page, 'button', 'Discard & Re-record');
    await closeRecorder(page);
    assert.deepEqual(await invokeInPage(page, 'start_recording', { sources: ['microphone'] }), { ok: true, value: null });
    await until(async () => (await invokeInPage(page, 'save_chunk')).ok && recoveryFiles(session.dirs).length > 0, 'recovery data');
    await reloadPage(page);
    await waitText(page, 'A recording is still running');
    await click(page, 'button', 'Stop and save');
    await waitText(page, 'Recording saved');
    assert.equal((await invokeInPage(page, 'get_status')).value, 'idle');
    await openProject(page, projectId);
    await openRecorder(page);
    await waitText(page, 'Unsaved Recording Found');
    await click(page, 'button', 'Recover Recording');
    await waitText(page, 'Recording recovered');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    assert.equal(finishedRecordings(session.dirs, 'recovered_').length, 1);
    assert.equal(recoveryFiles(session.dirs).length, 0);
    await closeRecorder(page);
  });
});

describe('a capture that fails while recording', () => {
  const session = useApp({
    backend: true,
    prepare: () => ({ env: { ...synthetic.env, QUORVEL_SYNTHETIC_MIC_FAIL_AFTER: '2' } }),
  });

  test('shows the interrupted card and offers the audio saved so far', { timeout: 180000 }, async () => {
    const { page } = session.app;
    await signedIn(session);
    await openRecorder(page);
    await startFromPanel(page);
    await waitText(page, 'Recording Interrupted');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    const files = finishedRecordings(session.dirs);
    assert.equal(files.length, 1);
    assert.equal((await playerBlobDigest(page)).sha, fileDigest(files[0]).sha);
  });
});
