// Recording in the real window against the real core (synthetic capture):
// the panel's whole road from start to playback, a reload during a recording,
// a recording started before the panel opened, a hidden window saving a
// chunk, and the page's own length cap.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { invokeInPage, useApp } from '../lib/app.mjs';
import {
  click,
  closeRecorder,
  fileDigest,
  finishedRecordings,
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
import { until } from '../lib/wait.mjs';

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

  // The panel's own recording cannot be reloaded away here: the window answers
  // the page's leave question natively, out of the test's reach. A recording
  // the core runs with no screen owning it is what a reload leaves behind.
  // Skipped: a document reload while the core holds a recording (live or
  // stopped) leaves the window's page unresponsive to the debugger here, so
  // the test cannot follow the reloaded page yet.
  const reloadHang = 'reloading while the core holds a recording hangs the page under the debugger';
  test('a recording left by a reloaded page is asked about, kept, and recovered in Record Live', { timeout: 180000, skip: reloadHang }, async () => {
    const { page } = session.app;
    assert.deepEqual(await invokeInPage(page, 'start_recording', { sources: ['microphone'] }), { ok: true, value: null });
    await until(async () => (await invokeInPage(page, 'save_chunk')).ok && recoveryFiles(session.dirs).length > 0, 'recovery data');
    await reloadPage(page);
    await waitText(page, 'A recording is still running');
    await click(page, 'button', 'Stop and save');
    await waitText(page, 'Recording saved');
    assert.equal((await invokeInPage(page, 'get_status')).value, 'idle');
    await page.waitForFunction(() => location.pathname === '/projects', { timeout: 30000 });
    await openRecorder(page);
    await waitText(page, 'Unsaved Recording Found');
    await click(page, 'button', 'Recover Recording');
    await waitText(page, 'Recording recovered');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    assert.ok(finishedRecordings(session.dirs, 'recovered_').length >= 2);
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
