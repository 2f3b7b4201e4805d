// A meeting's whole road in the real window against the real core and the
// backend stand-in: sign in, create a project, record live (the synthetic
// capture's microphone plays a voice made by espeak-ng), transcribe, create
// the meeting; the recording is queued in the
// core, the upload banner counts it while it is on its way, and its object
// reaches the stand-in's storage byte for byte. The minutes are generated once
// and shown with the transcript; a decision and an action item are edited,
// the minutes marked reviewed and exported to Downloads, and deleting the
// meeting removes its object. A picked WAV file of speech goes the same road
// through the page's own queue.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { openImportChooser } from '../lib/import_host.mjs';
import {
  awaitMinutes,
  awaitTranscript,
  createMeeting,
  createProject,
  deleteOnlyMeeting,
  editFirstItem,
  exportMinutes,
  goTo,
  markReviewed,
  objectFile,
  objectStored,
  redirectDownloads,
  rows,
} from '../lib/meeting.mjs';
import { click, recordTwoSeconds, waitText } from '../lib/recorder.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const SPOKEN = 'We agreed to ship the beta on Friday. Ana will draft the release notes before the review.';

/** The synthetic capture with a voice on its microphone (a WAV espeak-ng writes into the test's folder). */
function syntheticVoice(dirs) {
  const wav = join(dirs.base, 'voice.wav');
  execFileSync('espeak-ng', ['-w', wav, SPOKEN], { stdio: 'ignore' });
  return { env: { QUORVEL_AUDIO_BACKEND: 'synthetic', QUORVEL_SYNTHETIC_MIC_WAV: wav } };
}
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

/**
 * The meeting page's part of the road: minutes generated once and shown with
 * the transcript, a decision and an action item edited, Mark as Reviewed, the
 * Markdown export in Downloads, then the deletion (the stored object goes).
 */
async function reviewExportDelete(session, { meetingId, key }) {
  const { page } = session.app;
  await awaitMinutes(page, 'We agreed to review item 1.');
  const generations = (await requestLog(session.backend)).filter(
    (e) =>
      e.method === 'POST' &&
      e.target === '/functions/v1/generate-mom' &&
      Buffer.from(e.bodyBase64 ?? '', 'base64').toString('utf8').includes(meetingId),
  );
  assert.equal(generations.length, 1, 'the minutes were generated once');
  assert.equal((await rows(session.backend, 'mom_documents')).filter((m) => m.meeting_id === meetingId).length, 1);

  await editFirstItem(page, session.backend, { noun: 'decision', table: 'decisions', column: 'text' }, 'Ship the beta on Friday');
  await editFirstItem(page, session.backend, { noun: 'action item', table: 'action_items', column: 'task' }, 'Ana drafts the release notes');
  await markReviewed(page);
  const [mom] = (await rows(session.backend, 'mom_documents')).filter((m) => m.meeting_id === meetingId);
  assert.equal(mom.is_reviewed, true);
  assert.equal((await rows(session.backend, 'meetings')).find((m) => m.id === meetingId).status, 'confirmed');

  const file = await exportMinutes(page, session.dirs.downloads, 'Export as Markdown', '.md');
  const text = readFileSync(join(session.dirs.downloads, file), 'utf8');
  assert.ok(text.startsWith('---\n'), 'front matter');
  assert.ok(text.includes(`/meetings/${meetingId}`), "the meeting's address");
  assert.ok(text.includes('Ship the beta on Friday'), 'the edited decision');
  assert.ok(text.includes('Ana drafts the release notes'), 'the edited action item');

  assert.ok(await objectStored(session.backend, key));
  await deleteOnlyMeeting(page);
  await until(async () => !(await objectStored(session.backend, key)), 'the object removed from storage');
  assert.ok(!(await rows(session.backend, 'meetings')).some((m) => m.id === meetingId), 'the row is gone');
}

describe('meeting flow', () => {
  const session = useApp({
    backend: true,
    prepare: ({ dirs }) => {
      redirectDownloads(dirs);
      return syntheticVoice(dirs);
    },
  });

  test('record live → stop → create: queued in the core, counted by the banner, stored byte for byte; minutes to deletion', { timeout: 300000 }, async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    const projectId = await createProject(page, 'Launch');

    await recordTwoSeconds(page);
    // The speech check hears the voice: the recording goes to transcription without asking.
    assert.equal(await awaitTranscript(page, () => click(page, 'button', 'Transcribe Recording')), false);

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
    const recorded = readFileSync(queued.value[0].filePath);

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
    assert.equal(sha(readFileSync(await objectFile(session.backend, key))), sha(recorded), 'the stored audio is the recorded file');
    await until(async () => (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId).sync_status === 'synced', 'sync_status synced');

    await reviewExportDelete(session, { meetingId, key });
  });

  test("a picked WAV file of speech goes the same road through the page's own queue", { timeout: 240000 }, async () => {
    const { page } = session.app;
    const wav = join(session.dirs.base, 'design review.wav');
    execFileSync('espeak-ng', ['-w', wav, SPOKEN], { stdio: 'ignore' });
    const projectId = (await rows(session.backend, 'projects')).find((p) => p.name === 'Launch').id;
    await goTo(page, `/projects/${projectId}`);
    await page.waitForSelector('[data-testid="project-screen"]', { timeout: 15000 });

    const input = await openImportChooser(page, projectId);
    assert.ok(input, 'the New Meeting form hosts the audio import');
    await input.uploadFile(wav);
    await waitText(page, 'Import Audio File');
    // Confirming the import starts the cloud transcription by itself; the speech check hears the voice.
    assert.equal(await awaitTranscript(page, () => click(page, 'button', 'Import & Transcribe')), false);
    const meetingId = await createMeeting(page);
    const user = (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId).user_id;
    const key = `${user}/${meetingId}.wav`;
    await until(() => objectStored(session.backend, key), 'the picked file in storage', { attempts: 2400 });

    const core = await invokeInPage(page, 'get_upload_queue_entries', { userId: user });
    assert.ok(!core.value.some((e) => e.meetingId === meetingId), "the core's queue never held the picked file");
    const meeting = (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId);
    assert.equal(meeting.title, 'design review');
    assert.equal(meeting.audio_url, key);
    assert.equal(sha(readFileSync(await objectFile(session.backend, key))), sha(readFileSync(wav)), 'the stored audio is the picked file');
    await until(async () => (await rows(session.backend, 'meetings')).find((m) => m.id === meetingId).sync_status === 'synced', 'sync_status synced');

    // The meeting page plays the stored file from the backend's storage: the window's policy admits it.
    await page.waitForFunction(
      () => [...document.querySelectorAll('audio')].some((a) => a.src.includes('/storage/v1/object/sign/') && a.readyState >= 1),
      { timeout: 30000, polling: 100 },
    );

    await reviewExportDelete(session, { meetingId, key });
  });
});
