// Private mode in the real window: this platform's core reports it
// unsupported, the account page's Privacy card then says that private mode
// is not available on this computer and offers nothing else, and a finished
// recording in the New Meeting form (with the stored preference to
// transcribe on this computer) offers only the cloud button: the page never
// sends transcribe_recording.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { recordCommands } from '../lib/commands.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { openScreen } from '../lib/navigate.mjs';
import { awaitTranscript } from '../lib/meeting.mjs';
import { click, closeRecorder, openProject, recordTwoSeconds } from '../lib/recorder.mjs';

const UNAVAILABLE = 'Private mode is not available on this computer. Recordings are transcribed in the cloud.';

describe('private mode', () => {
  const session = useApp({ backend: true, prepare: () => ({ env: { QUORVEL_AUDIO_BACKEND: 'synthetic' } }) });
  let projectId;

  before(async () => {
    const user = await createUser(session.backend);
    projectId = randomUUID();
    await session.backend.seed({ projects: [{ id: projectId, user_id: user.id, name: 'Private' }] });
    const { page } = session.app;
    await signInWithPassword(page, user);
    await page.evaluate(() => localStorage.setItem('qz.privateMode.preferOnDevice', 'true'));
  });

  test('the core reports private mode unsupported on this platform', async () => {
    const status = await invokeInPage(session.app.page, 'private_mode_status');
    assert.equal(status.ok, true);
    assert.equal(status.value.supported, false);
  });

  test('the Privacy card says that private mode is unavailable here', async () => {
    const block = await openScreen(session.app.page, '/profile', 'section[aria-label="Private mode"]');
    const text = await block.evaluate((el) => el.innerText);
    assert.ok(text.includes('Private mode'));
    assert.ok(text.includes(UNAVAILABLE), text);
    assert.equal(await block.$('button, [role="switch"]'), null, 'no download, removal or switch');
    assert.ok(!text.includes('Mac'), 'no other platform is named');
  });

  test('a finished recording is offered the cloud only, and transcribe_recording is never sent', { timeout: 240000 }, async () => {
    const { page } = session.app;
    const commands = await recordCommands(page);
    await openProject(page, projectId);
    await recordTwoSeconds(page);
    await page.waitForSelector('button::-p-text(Transcribe Recording)', { timeout: 30000 });
    const text = await page.evaluate(() => document.body.innerText);
    assert.ok(!text.includes('Where should this recording be transcribed?'), 'no on-device choice');
    assert.ok(!text.includes('Transcribe on this computer'), 'no on-device button');

    await awaitTranscript(page, () => click(page, 'button', 'Transcribe Recording'));
    assert.ok(commands.includes('start_recording'), `the recorder sees the page's commands: ${commands}`);
    assert.ok(!commands.includes('transcribe_recording'), `commands sent: ${commands}`);
    await closeRecorder(page);
  });
});
