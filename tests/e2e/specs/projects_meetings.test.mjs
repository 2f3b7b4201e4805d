// Projects and meetings in the real window against the backend stand-in: a
// signed-in user creates a project and sees it; opens a seeded meeting with a
// transcript and minutes, edits a decision and marks the minutes reviewed; and
// deleting a meeting removes its audio object from storage before its row.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useApp } from '../lib/app.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';

/** Signs in and waits until the projects list shows the seeded project, so sign-in's own redirects are over. */
async function signInToList(page, user, projectName) {
  await signInWithPassword(page, user);
  await page.waitForFunction(
    (name) => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes(name)),
    { timeout: 15000 },
    projectName,
  );
}

/** Navigates inside the page, as a link would. */
async function goTo(page, path) {
  await page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/** A project with one meeting holding a transcript, minutes and one decision; and the meeting's audio object. */
async function seedMeeting(backend, user) {
  const projectId = randomUUID();
  const meetingId = randomUUID();
  const momId = randomUUID();
  const audioKey = `${user.id}/${meetingId}.ogg`;
  await backend.seed({
    projects: [{ id: projectId, user_id: user.id, name: 'Apollo' }],
    meetings: [
      { id: meetingId, project_id: projectId, user_id: user.id, title: 'Weekly sync', meeting_date: '2026-12-10', status: 'draft', source: 'both', audio_url: audioKey },
    ],
    transcripts: [{ meeting_id: meetingId, content: 'Ana: We agreed to ship on Friday.\nBen: I will review the budget.' }],
    mom_documents: [{ id: momId, meeting_id: meetingId, summary: 'The team agreed to **ship** on Friday.', attendees: ['Ana', 'Ben'] }],
    decisions: [{ mom_id: momId, text: 'Ship on Friday' }],
    action_items: [{ mom_id: momId, task: 'Review the budget', owner: 'Ben' }],
  });
  const signedIn = await fetch(`${backend.url}/__control/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ userId: user.id }),
  });
  const token = (await signedIn.json()).access_token;
  const put = await fetch(`${backend.url}/storage/v1/object/meeting-files/${audioKey}`, {
    method: 'POST',
    headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'audio/ogg' },
    body: Buffer.from('OggS fake audio'),
  });
  assert.equal(put.status, 200, 'the audio object was stored');
  const objectStatus = async () =>
    (
      await fetch(`${backend.url}/storage/v1/object/authenticated/meeting-files/${audioKey}`, {
        headers: { apikey: KEY, authorization: `Bearer ${token}` },
      })
    ).status;
  return { projectId, meetingId, objectStatus };
}

describe('projects list', () => {
  const session = useApp({ backend: true });

  test('a signed-in user creates a project and it shows in the list and opens', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await signInWithPassword(page, user);
    await page.waitForSelector('[data-testid="projects-screen"]', { timeout: 15000 });
    await page.waitForFunction(() => document.body.textContent.includes('No projects yet'), { timeout: 15000 });
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Create New Project').click());
    await page.waitForSelector('input[name="project-name"]');
    await page.type('input[name="project-name"]', 'Launch Q1');
    await page.type('textarea[name="project-description"]', 'Everything for the launch');
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Create Project').click());
    await page.waitForSelector('[data-testid="project-screen"]', { timeout: 15000 });
    await page.waitForFunction(() => document.querySelector('main h1')?.textContent === 'Launch Q1');
    await goTo(page, '/projects');
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes('Launch Q1')),
      { timeout: 15000 },
    );
  });

});

describe('meeting page', () => {
  const session = useApp({ backend: true });

  test('a seeded meeting: edit a decision, then Mark as Reviewed locks the minutes', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    const { projectId, meetingId } = await seedMeeting(session.backend, user);
    await signInToList(page, user, 'Apollo');
    await goTo(page, `/projects/${projectId}/meetings/${meetingId}`);
    await page.waitForSelector('[data-testid="meeting-screen"]', { timeout: 15000 });
    await page.waitForFunction(() => document.querySelector('[data-testid="summary-text"] strong')?.textContent === 'ship');
    const decision = 'input[aria-label="decision text"]';
    await page.waitForSelector(decision);
    await page.click(decision, { clickCount: 3 });
    await page.type(decision, 'Ship on Monday instead');
    await page.evaluate(() => document.activeElement.blur());
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.value === 'Ship on Monday instead' && !document.body.textContent.includes('Failed to update'),
      {},
      decision,
    );
    const rows = async (table) => (await fetch(`${session.backend.url}/__control/rows/${table}`)).json();
    await waitFor(async () => (await rows('decisions')).some((d) => d.text === 'Ship on Monday instead'));
    // The correction log is written without waiting for it.
    await waitFor(async () =>
      (await rows('mom_corrections')).some((c) => c.correction_type === 'edit' && c.corrected_value === 'Ship on Monday instead'),
    );
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Mark as Reviewed').click());
    await page.waitForFunction(() => document.body.textContent.includes('Reviewed & Locked'), { timeout: 15000 });
    const [mom] = (await rows('mom_documents')).filter((m) => m.meeting_id === meetingId);
    assert.equal(mom.is_reviewed, true, 'the minutes are reviewed');
    assert.equal(mom.version, 2, 'the version rose by one');
    const [meeting] = (await rows('meetings')).filter((m) => m.id === meetingId);
    assert.equal(meeting.status, 'confirmed');
  });

});

describe('meeting deletion', () => {
  const session = useApp({ backend: true });

  test('deleting a meeting removes its audio object from storage, then the row', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    const { projectId, meetingId, objectStatus } = await seedMeeting(session.backend, user);
    assert.equal(await objectStatus(), 200);
    await signInToList(page, user, 'Apollo');
    await goTo(page, `/projects/${projectId}`);
    await page.waitForSelector('[data-testid="meeting-row"]', { timeout: 15000 });
    await page.evaluate(() => document.querySelector('[data-testid="meeting-row"] button').click());
    await page.waitForFunction(() => document.body.textContent.includes('Delete Meeting'));
    await page.evaluate(() => [...document.querySelectorAll('[role="alertdialog"] button')].find((b) => b.textContent === 'Delete').click());
    await page.waitForFunction(() => document.body.textContent.includes('No meetings yet'), { timeout: 15000 });
    assert.notEqual(await objectStatus(), 200, 'the object is gone');
    const meetings = await (await fetch(`${session.backend.url}/__control/rows/meetings`)).json();
    assert.ok(!meetings.some((m) => m.id === meetingId));
  });
});

async function waitFor(check, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('condition not reached');
}
