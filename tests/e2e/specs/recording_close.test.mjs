// Closing the real window while recording: the close request comes over the X
// display as a window manager's close button sends it. With the recorder on
// screen the page asks first; Keep recording leaves the window open and the
// recording running, Discard closes the window and deletes the recording's
// recovery files. A recording no screen owns is kept for recovery and the
// window closes without a question.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { invokeInPage, useApp } from '../lib/app.mjs';
import {
  click,
  finishedRecordings,
  openRecorder,
  recoveryFiles,
  signedIn,
  startFromPanel,
  waitStatus,
  waitText,
} from '../lib/recorder.mjs';
import { until } from '../lib/wait.mjs';
import { countWindows, requestWindowClose } from '../lib/x11.mjs';

const synthetic = { env: { QUORVEL_AUDIO_BACKEND: 'synthetic' } };
const TITLE = 'Quorvel';
const QUESTION = 'Stop and discard this recording?';

/** Resolves with the exit once the application has ended, or fails after a bound. */
async function ended(app) {
  let timer;
  const bound = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('the application did not end after the close')), 30000);
  });
  try {
    return await Promise.race([app.exited, bound]);
  } finally {
    clearTimeout(timer);
  }
}

describe('closing the window while the recorder records', () => {
  const session = useApp({ backend: true, prepare: () => synthetic });

  test('asks; Keep recording keeps the window and the recording, Discard closes and deletes it', { timeout: 180000 }, async () => {
    const { page } = session.app;
    const xauth = session.app.xauthority;
    await signedIn(session);
    await openRecorder(page);
    await startFromPanel(page);
    await until(() => recoveryFiles(session.dirs).length > 0, 'the recording session file');

    await requestWindowClose(xauth, TITLE);
    await waitText(page, QUESTION);
    await click(page, 'button', 'Keep recording');
    await page.waitForFunction((q) => !document.body.innerText.includes(q), { timeout: 30000 }, QUESTION);
    await waitStatus(page, 'recording');
    assert.equal((await invokeInPage(page, 'get_status')).value, 'recording');
    assert.equal(await countWindows(xauth, TITLE), 1);

    await requestWindowClose(xauth, TITLE);
    await waitText(page, QUESTION);
    await click(page, 'button', 'Discard');
    const exit = await ended(session.app);
    assert.equal(exit.code, 0);
    assert.deepEqual(recoveryFiles(session.dirs), []);
    assert.deepEqual(finishedRecordings(session.dirs), []);
  });
});

describe('closing the window while a recording no screen owns runs', () => {
  const session = useApp({ backend: true, prepare: () => synthetic });

  test('keeps the recording for recovery and closes without a question', { timeout: 180000 }, async () => {
    const { page } = session.app;
    assert.deepEqual(await invokeInPage(page, 'start_recording', { sources: ['microphone'] }), { ok: true, value: null });
    await until(async () => (await invokeInPage(page, 'save_chunk')).ok && recoveryFiles(session.dirs).some((f) => /chunk_/.test(f)), 'a chunk file');
    await requestWindowClose(session.app.xauthority, TITLE);
    const exit = await ended(session.app);
    assert.equal(exit.code, 0);
    const kept = recoveryFiles(session.dirs);
    assert.ok(kept.some((f) => /session_.*\.json$/.test(f)), `recovery files kept: ${kept}`);
    assert.ok(kept.some((f) => /chunk_/.test(f)));
  });
});
