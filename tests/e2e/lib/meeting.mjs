// A meeting's road in the real window, step by step: create a project, get a
// transcript (pressing "Transcribe anyway" when the speech check balks),
// create the meeting, wait for its minutes, edit items, mark them reviewed,
// export them to Downloads and delete the meeting; and what the stand-in
// holds meanwhile (rows, stored objects).
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { click, waitText } from './recorder.mjs';
import { until } from './wait.mjs';

export const meetingPath = /^\/projects\/[^/]+\/meetings\/([^/?]+)$/;

export async function rows(backend, table) {
  return (await fetch(`${backend.url}/__control/rows/${table}`)).json();
}

/** The file of the object `key` of the meeting bucket in the stand-in's storage. */
export async function objectFile(backend, key) {
  const { objectsDir } = await (await fetch(`${backend.url}/__control/info`)).json();
  return join(objectsDir, 'meeting-files', encodeURIComponent(key));
}

export async function objectStored(backend, key) {
  return existsSync(await objectFile(backend, key));
}

/** The meeting bucket's objects that belong to any of `meetingIds` (by their key's file name). */
export async function objectsOf(backend, meetingIds) {
  const stored = (await rows(backend, 'storage_objects')).filter((o) => o.bucket_id === 'meeting-files');
  return stored.filter((o) => meetingIds.some((id) => o.name.split('/').pop().startsWith(`${id}.`)));
}

/** Launch option for useApp's prepare: the XDG Downloads folder inside the test's home (`dirs.downloads`). */
export function redirectDownloads(dirs) {
  dirs.downloads = join(dirs.base, 'downloads');
  mkdirSync(dirs.downloads, { recursive: true });
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
}

/** Navigates inside the page, as a link would. */
export async function goTo(page, path) {
  await page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/** Creates the user's first project through the projects list and waits for its page; answers its id. */
export async function createProject(page, name) {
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

const speechWarning = "We couldn't hear anyone speaking in this recording.";

/**
 * Runs `start` and waits for the editable transcript, pressing "Transcribe
 * anyway" when the speech check balks; answers whether it balked.
 */
export async function awaitTranscript(page, start) {
  await start();
  await page.waitForFunction(
    () =>
      document.body.innerText.includes('Transcript (you can edit)') ||
      [...document.querySelectorAll('button')].some((b) => b.textContent === 'Transcribe anyway'),
    { timeout: 60000, polling: 100 },
  );
  if (await page.evaluate(() => document.body.innerText.includes('Transcript (you can edit)'))) return false;
  assert(await page.evaluate((t) => document.body.innerText.includes(t), speechWarning), 'the warning names what it heard');
  await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Transcribe anyway').click());
  await waitText(page, 'Transcript (you can edit)', 60000);
  return true;
}

function assert(ok, what) {
  if (!ok) throw new Error(what);
}

/** Presses Create Meeting and answers the new meeting's id once its page is open. */
export async function createMeeting(page) {
  await click(page, 'button', 'Create Meeting');
  await page.waitForFunction((re) => new RegExp(re).test(location.pathname), { timeout: 60000 }, meetingPath.source);
  return page.evaluate((re) => new RegExp(re).exec(location.pathname)[1], meetingPath.source);
}

/** Waits until the meeting page shows minutes to review beside the transcript holding `transcriptText`. */
export async function awaitMinutes(page, transcriptText) {
  await page.waitForSelector('[data-testid="meeting-screen"]', { timeout: 30000 });
  await page.waitForFunction(
    (t) =>
      document.querySelector('[data-testid="transcript-text"]')?.textContent.includes(t) &&
      [...document.querySelectorAll('button')].some((b) => b.textContent === 'Mark as Reviewed') &&
      document.querySelector('input[aria-label="decision text"]'),
    { timeout: 60000, polling: 100 },
    transcriptText,
  );
}

/** Replaces the first item's text of a minutes list (`noun`: "decision", "action item") and waits until it is stored. */
export async function editFirstItem(page, backend, { noun, table, column }, text) {
  const field = `input[aria-label="${noun} text"]`;
  await page.waitForSelector(field);
  await page.click(field, { clickCount: 3 });
  await page.type(field, text);
  await page.evaluate(() => document.activeElement.blur());
  await until(async () => (await rows(backend, table)).some((r) => r[column] === text), `the ${noun} "${text}" stored`, {
    attempts: 600,
  });
}

export async function markReviewed(page) {
  await click(page, 'button', 'Mark as Reviewed');
  await waitText(page, 'Reviewed & Locked');
}

/** Picks "Export" → `item` and answers the name of the one new file it wrote to `downloads`. */
export async function exportMinutes(page, downloads, item, extension) {
  const before = new Set(readdirSync(downloads));
  const trigger = await page.waitForSelector('xpath/.//button[normalize-space()="Export"]', { timeout: 15000 });
  await trigger.click();
  const entry = await page.waitForSelector(`xpath/.//*[@role="menuitem"][starts-with(normalize-space(), "${item}")]`, {
    timeout: 15000,
  });
  await entry.click();
  return until(() => {
    const added = readdirSync(downloads).filter((n) => !before.has(n) && n.endsWith(extension));
    return added.length === 1 ? added[0] : null;
  }, `the ${extension} export in Downloads`);
}

/** Goes back to the project page and deletes its only meeting through its row's delete button. */
export async function deleteOnlyMeeting(page) {
  await click(page, 'button', 'Back to Meetings');
  await page.waitForSelector('[data-testid="meeting-row"]', { timeout: 15000 });
  await page.evaluate(() => document.querySelector('[data-testid="meeting-row"] button').click());
  await waitText(page, 'Delete Meeting');
  await page.evaluate(() => [...document.querySelectorAll('[role="alertdialog"] button')].find((b) => b.textContent === 'Delete').click());
  await waitText(page, 'No meetings yet');
}
