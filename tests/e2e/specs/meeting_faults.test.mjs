// A failure at each request the road from content to minutes needs, in the
// real window against the stand-in's scripted faults, followed by the retry a
// user (or a queue) makes: "Transcribe" again, "Create Meeting" again, the
// manual "Generate Minutes", or the upload queue's own next attempt. Whatever
// failed, the project ends with exactly one meeting, one transcript, one
// stored object (byte for byte the audio), "synced" and one set of minutes on
// show. One launch and one signed-in user serve every step; each step has its
// own project.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { openImportChooser } from '../lib/import_host.mjs';
import { awaitMinutes, awaitTranscript, meetingPath, objectFile, objectsOf, rows } from '../lib/meeting.mjs';
import { click, openProject, openRecorder, startFromPanel, waitText } from '../lib/recorder.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const BUCKET_OBJECTS = '/storage/v1/object/meeting-files/*';
const SERVER_ERROR = { status: 500, headers: { 'content-type': 'application/json' }, body: { message: 'Injected failure' } };

/**
 * Each step of the road: the input (a picked speech file through the page's
 * own queue, or a live recording through the core's queue), the fault of the
 * request that step sends, and the retry that follows.
 *   create     "Create Meeting" again once the failure is shown
 *   carry on   the same, unless the page carries on by itself: a lost answer
 *              can reach the page as the refusal of a copy the browser sent
 *              again on a fresh connection, and the row is found in place
 *   transcribe "Transcribe" again once the failure is shown
 *   generate   "Generate Minutes" once the automatic run failed
 *   queue      nothing: the upload queue tries again by itself
 */
const STEPS = [
  { step: 'cloud transcription', input: 'picked', fault: { method: 'POST', path: '/functions/v1/transcribe-audio', ...SERVER_ERROR }, retry: 'transcribe' },
  { step: 'the meeting insert', input: 'picked', fault: { method: 'POST', path: '/rest/v1/meetings', ...SERVER_ERROR }, retry: 'create' },
  { step: 'the meeting insert (live recording)', input: 'recorded', fault: { method: 'POST', path: '/rest/v1/meetings', ...SERVER_ERROR }, retry: 'create' },
  { step: 'the meeting insert, carried out but its answer lost', input: 'picked', fault: { method: 'POST', path: '/rest/v1/meetings', dropAnswer: true }, retry: 'carry on' },
  // The queue is quicker than the retry: it has marked the meeting synced before the audio row is written again.
  { step: 'the audio row after the enqueue', input: 'picked', fault: { method: 'PATCH', path: '/rest/v1/meetings', ...SERVER_ERROR }, retry: 'create', sent: 'audio_url' },
  // The core's own write of "synced" is a PATCH of the same address: its upload is held back, so the page's write meets the fault.
  { step: 'the audio row after the core enqueue', input: 'recorded', fault: { method: 'PATCH', path: '/rest/v1/meetings', ...SERVER_ERROR }, retry: 'create', sent: 'audio_url', also: { method: 'POST', path: BUCKET_OBJECTS, delayMs: 5000 } },
  { step: 'the transcript insert', input: 'picked', fault: { method: 'POST', path: '/rest/v1/transcripts', ...SERVER_ERROR }, retry: 'create' },
  { step: 'the transcript insert, carried out but its answer lost', input: 'recorded', fault: { method: 'POST', path: '/rest/v1/transcripts', dropAnswer: true }, retry: 'carry on' },
  { step: "the page queue's storage upload", input: 'picked', fault: { method: 'POST', path: BUCKET_OBJECTS, ...SERVER_ERROR }, retry: 'queue' },
  { step: "the core queue's storage upload", input: 'recorded', fault: { method: 'POST', path: BUCKET_OBJECTS, ...SERVER_ERROR }, retry: 'queue' },
  { step: 'minutes generation', input: 'picked', fault: { method: 'POST', path: '/functions/v1/generate-mom', ...SERVER_ERROR }, retry: 'generate' },
];

async function addFault(backend, fault) {
  const res = await fetch(`${backend.url}/__control/fault`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(fault),
  });
  assert.equal(res.status, 200);
  return (await res.json()).id;
}

const faultedRequest = async (backend, id) => (await requestLog(backend)).find((e) => e.fault === id);
const faultHit = async (backend, id) => !!(await faultedRequest(backend, id));

/** Clicks the button whose whole text is `text` once it is there and enabled. */
async function pressWhenReady(page, text) {
  const button = await page.waitForSelector(`xpath/.//button[normalize-space()="${text}" and not(@disabled)]`, { timeout: 60000 });
  await button.click();
}

const onMeetingPage = (page) => page.evaluate((re) => new RegExp(re).test(location.pathname), meetingPath.source);

describe('a failure at each step of the road, then a retry', () => {
  const session = useApp({ backend: true, prepare: () => ({ env: { QUORVEL_AUDIO_BACKEND: 'synthetic' } }) });
  let user;
  let speech;

  before(async () => {
    speech = join(session.dirs.base, 'planning.wav');
    execFileSync('espeak-ng', ['-w', speech, 'We agreed to ship the beta on Friday. Ana will draft the release notes.'], { stdio: 'ignore' });
    user = await createUser(session.backend);
    await session.backend.seed({ projects: [{ id: randomUUID(), user_id: user.id, name: 'Home' }] });
    const { page } = session.app;
    await signInWithPassword(page, user);
    // The project's card in the list means sign-in's own redirects are over.
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes('Home')),
      { timeout: 15000 },
    );
  });

  /** Gets the form to a transcript from the step's input; `transcriptFault` fails the first transcription. */
  async function transcriptFrom(input, projectId, transcriptFault) {
    const { page } = session.app;
    if (input === 'picked') {
      const chooser = await openImportChooser(page, projectId);
      assert.ok(chooser, 'the New Meeting form hosts the audio import');
      await chooser.uploadFile(speech);
      await waitText(page, 'Import Audio File');
      if (transcriptFault === undefined) {
        assert.equal(await awaitTranscript(page, () => click(page, 'button', 'Import & Transcribe')), false, 'speech was heard');
        return;
      }
      await click(page, 'button', 'Import & Transcribe');
      await until(() => faultHit(session.backend, transcriptFault), 'the failed transcription', { attempts: 2400 });
      await page.waitForFunction(() => /Injected failure|Transcription failed/.test(document.body.innerText), { timeout: 30000 });
      assert.equal(await awaitTranscript(page, () => pressWhenReady(page, 'Transcribe')), false);
      return;
    }
    await openRecorder(page);
    await startFromPanel(page);
    await page.waitForFunction(() => document.querySelector('[data-testid="recording-timer"]')?.textContent >= '0:02', { timeout: 30000 });
    await click(page, 'button', 'Stop');
    await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
    await awaitTranscript(page, () => click(page, 'button', 'Transcribe Recording'));
  }

  for (const { step, input, fault, retry, sent, also } of STEPS) {
    const then = { queue: 'the queue tries again', 'carry on': 'the page carries on (or the user retries)' }[retry] ?? `the user retries (${retry})`;
    test(`a failure at ${step}, then ${then}`, { timeout: 240000 }, async () => {
      const { page } = session.app;
      await session.backend.control('DELETE', 'faults');
      const projectId = randomUUID();
      await session.backend.seed({ projects: [{ id: projectId, user_id: user.id, name: `Step ${STEPS.findIndex((s) => s.step === step) + 1}` }] });
      await openProject(page, projectId);

      const transcriptFault = retry === 'transcribe' ? await addFault(session.backend, fault) : undefined;
      await transcriptFrom(input, projectId, transcriptFault);

      if (also) await addFault(session.backend, also);
      const faultId = retry === 'transcribe' ? transcriptFault : await addFault(session.backend, fault);
      await click(page, 'button', 'Create Meeting');
      if (retry === 'carry on') {
        await until(() => faultHit(session.backend, faultId), `the fault of ${step}`, { attempts: 2400 });
        await page.waitForFunction(
          (re) =>
            new RegExp(re).test(location.pathname) ||
            [...document.querySelectorAll('button')].some((b) => b.textContent === 'Create Meeting' && !b.disabled),
          { timeout: 60000 },
          meetingPath.source,
        );
        if (!(await onMeetingPage(page))) await pressWhenReady(page, 'Create Meeting');
      }
      if (retry === 'create') {
        await until(() => faultHit(session.backend, faultId), `the fault of ${step}`, { attempts: 2400 });
        // The failure is shown and the form is kept; nothing pretends the meeting was made.
        await page.waitForSelector('xpath/.//button[normalize-space()="Create Meeting" and not(@disabled)]', { timeout: 60000 });
        assert.equal(await onMeetingPage(page), false, 'the dialog stays open after the failure');
        assert.ok(await page.evaluate(() => document.body.innerText.includes('Transcript (you can edit)')), 'the transcript is kept');
        await pressWhenReady(page, 'Create Meeting');
      }
      await page.waitForFunction((re) => new RegExp(re).test(location.pathname), { timeout: 60000 }, meetingPath.source);
      if (retry === 'generate') {
        await until(() => faultHit(session.backend, faultId), 'the failed generation', { attempts: 2400 });
        await waitText(page, 'Error generating minutes');
        await pressWhenReady(page, 'Generate Minutes');
      }
      await awaitMinutes(page, 'We agreed to review item 1.');

      const meetings = (await rows(session.backend, 'meetings')).filter((m) => m.project_id === projectId);
      assert.equal(meetings.length, 1, 'one meeting');
      const [meeting] = meetings;
      const faulted = await faultedRequest(session.backend, faultId);
      assert.ok(faulted, 'the fault was met');
      if (sent) assert.ok(Buffer.from(faulted.bodyBase64, 'base64').toString('utf8').includes(sent), `the fault met the request that sends ${sent}`);
      assert.equal((await rows(session.backend, 'transcripts')).filter((t) => t.meeting_id === meeting.id).length, 1, 'one transcript');
      assert.equal((await rows(session.backend, 'mom_documents')).filter((m) => m.meeting_id === meeting.id).length, 1, 'one set of minutes');

      await until(async () => (await objectsOf(session.backend, [meeting.id])).length > 0, 'the stored audio', { attempts: 2400 });
      await until(
        async () => (await rows(session.backend, 'meetings')).find((m) => m.id === meeting.id)?.sync_status === 'synced',
        'the meeting marked synced',
        { attempts: 2400 },
      );
      const objects = await objectsOf(session.backend, [meeting.id]);
      assert.deepEqual(objects.map((o) => o.name), [meeting.audio_url], 'one stored object, under the meeting\'s audio address');
      const stored = readFileSync(await objectFile(session.backend, meeting.audio_url));
      if (input === 'picked') {
        assert.ok(stored.equals(readFileSync(speech)), 'the stored audio is the picked file');
      } else {
        const queued = await invokeInPage(page, 'get_upload_queue_entries', { userId: user.id });
        const entries = queued.value.filter((e) => e.meetingId === meeting.id);
        assert.equal(entries.length, 1, "one entry in the core's queue");
        assert.ok(stored.equals(readFileSync(entries[0].filePath)), 'the stored audio is the recorded file');
      }
      await session.backend.control('DELETE', 'faults');
    });
  }
});
