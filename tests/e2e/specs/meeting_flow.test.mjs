// A meeting's whole road in the real window against the real core and the
// backend stand-in: sign in, create a project, record live (synthetic
// capture), transcribe, create the meeting; the recording is queued in the
// core, the upload banner counts it while it is on its way, and its object
// reaches the stand-in's storage. A picked WAV file goes up through the page's
// own queue the same way, and the meeting page plays it back from storage.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { openImportChooser } from '../lib/import_host.mjs';
import { awaitTranscript, click, recordTwoSeconds, waitText } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const synthetic = { env: { QUORVEL_AUDIO_BACKEND: 'synthetic' } };
const meetingPath = /^\/projects\/[^/]+\/meetings\/([^/?]+)$/;

async function standInInfo(backend) {
  return (await fetch(`${backend.url}/__control/info`)).json();
}
async function rows(backend, table) {
  return (await fetch(`${backend.url}/__control/rows/${table}`)).json();
}
/** Whether the stand-in's storage holds the object `key` of the meeting bucket. */
async function objectStored(backend, key) {
  const { objectsDir } = await standInInfo(backend);
  return existsSync(join(objectsDir, 'meeting-files', encodeURIComponent(key)));
}

/** Creates the first project through the projects list and waits for its page. */
async function createProject(page, name) {
  await page.waitForSelector('[data-testid="projects-screen"]', { timeout: 15000 });
  await page.waitForFunction(() => document.body.textContent.includes('No projects yet'), { timeout: 15000 });
  await click(page, 'button', 'Create New Project');
  await page.waitForSelector('input[name="project-name"]');
  await page.type('input[name="project-name"]', name);
  await click(page, 'button', 'Create Project');
  await page.waitForSelector('[data-testid="project-screen"]', { timeout: 15000 });
  await page.waitForFunction((n) => document.querySelector('main h1')?.textContent === n, { timeout: 15000 }, name);
  return page.evaluate(() => location.pathname.split('/')[2]);
}

/** Presses Create Meeting and answers the new meeting's id once its page is open. */
async function createMeeting(page) {
  await click(page, 'button', 'Create Meeting');
  await page.waitForFunction((re) => new RegExp(re).test(location.pathname), { timeout: 60000 }, meetingPath.source);
  return page.evaluate((re) => new RegExp(re).exec(location.pathname)[1], meetingPath.source);
}

describe('meeting flow', () => {
  const session = useApp({ backend: true, prepare: () => synthetic });

  test('record live → stop → create: queued in the core, counted by the banner, stored at the stand-in', { timeout: 240000 }, async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    const projectId = await createProject(page, 'Launch');

    await recordTwoSeconds(page);
    await awaitTranscript(page, () => click(page, 'button', 'Transcribe Recording'));

    // The storage upload is held for a while, so the banner's count can be read while it runs.
    await session.backend.control('POST', 'fault', { method: 'POST', path: '/storage/v1/object/meeting-files/*', delayMs: 8000 });
    const meetingId = await createMeeting(page);
    const key = `${user.id}/${meetingId}.ogg`;

    const queued = await invokeInPage(page, 'get_upload_queue_entries', { userId: user.id });
    assert.equal(queued.ok, true, JSON.stringify(queued));
    assert.equal(queued.value.length, 1);
    assert.equal(queued.value[0].meetingId, meetingId);
    assert.equal(queued.value[0].fileName, key);
    assert.match(queued.value[0].filePath, /Launch - /, 'the core renamed the recording after the meeting');

    await page.waitForFunction(
      () => document.querySelector('[data-testid="upload-banner"]')?.textContent.includes('Uploading 1 recording'),
      { timeout: 30000 },
    );
    await until(() => objectStored(session.backend, key), 'the recording in storage', { attempts: 2400 });
    await page.waitForFunction(() => !document.querySelector('[data-testid="upload-banner"]'), { timeout: 30000 });

    const meeting = (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId);
    assert.equal(meeting.project_id, projectId);
    assert.equal(meeting.audio_url, key);
    const transcripts = (await rows(session.backend, 'transcripts')).filter((t) => t.meeting_id === meetingId);
    assert.equal(transcripts.length, 1);
  });

  test("a picked WAV file goes up through the page's own queue", { timeout: 180000 }, async () => {
    const { page } = session.app;
    const wav = join(session.dirs.base, 'design review.wav');
    execFileSync('sox', ['-n', '-r', '16000', '-c', '1', wav, 'synth', '3', 'sine', '300', 'sine', '500'], { stdio: 'ignore' });
    const projectId = await page.evaluate(() => location.pathname.split('/')[2]);
    await page.evaluate((p) => {
      history.pushState(null, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, `/projects/${projectId}`);
    await page.waitForSelector('[data-testid="project-screen"]', { timeout: 15000 });

    const input = await openImportChooser(page, projectId);
    assert.ok(input, 'the New Meeting form hosts the audio import');
    await input.uploadFile(wav);
    await waitText(page, 'Import Audio File');
    // Confirming the import starts the cloud transcription by itself.
    await awaitTranscript(page, () => click(page, 'button', 'Import & Transcribe'));
    const meetingId = await createMeeting(page);
    const user = (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId).user_id;
    const key = `${user}/${meetingId}.wav`;
    await until(() => objectStored(session.backend, key), 'the picked file in storage', { attempts: 2400 });

    const core = await invokeInPage(page, 'get_upload_queue_entries', { userId: user });
    assert.ok(!core.value.some((e) => e.meetingId === meetingId), "the core's queue never held the picked file");
    const meeting = (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId);
    assert.equal(meeting.title, 'design review');
    assert.equal(meeting.audio_url, key);
    // The meeting page plays the stored file from the backend's storage: the window's policy admits it.
    await page.waitForFunction(
      () => [...document.querySelectorAll('audio')].some((a) => a.src.includes('/storage/v1/object/sign/') && a.readyState >= 1),
      { timeout: 30000, polling: 100 },
    );
  });
});
