// Driving the recorder in the real window: open the New Meeting dialog on a
// project's page, switch it to Record Live, affirm consent, start, and read
// what the panel shows and plays.
import { createHash, randomUUID } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { createUser, signInWithPassword } from './session.mjs';

const onProjectPage = () => /^\/projects\/[^/]+$/.test(location.pathname);

/** Signs a new user in (with one project at the stand-in) and opens that project's page. */
export async function signedIn(session) {
  const user = await createUser(session.backend);
  const projectId = randomUUID();
  await session.backend.seed({ projects: [{ id: projectId, user_id: user.id, name: 'Recordings' }] });
  const { page } = session.app;
  await signInWithPassword(page, user);
  // The project's card in the list means sign-in's own redirects are over.
  await page.waitForFunction(
    (name) => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes(name)),
    { timeout: 15000 },
    'Recordings',
  );
  await openProject(page, projectId);
  return { ...user, projectId };
}

/** Shows a project's page (as a click in the projects list would). */
export async function openProject(page, projectId) {
  await page.evaluate((path) => {
    history.pushState(null, '', path);
    dispatchEvent(new PopStateEvent('popstate'));
  }, `/projects/${projectId}`);
  await page.waitForFunction(onProjectPage, { timeout: 30000 });
}

export const click = (page, tag, text) => page.click(`${tag}::-p-text(${text})`);

/** Opens New Meeting on the project page and switches it to Record Live. */
export async function openRecorder(page) {
  await page.waitForFunction(onProjectPage, { timeout: 30000 });
  await page.waitForSelector('header button::-p-text(New Meeting)', { timeout: 30000 });
  await click(page, 'header button', 'New Meeting');
  await page.waitForSelector('[role="group"][aria-label="Input mode"]', { timeout: 30000 });
  await click(page, '[aria-label="Input mode"] button', 'Record Live');
  await page.waitForSelector('[data-recording-status]', { timeout: 30000 });
}

export async function closeRecorder(page) {
  await click(page, 'button', 'Cancel');
  await page.waitForFunction(() => !document.querySelector('[data-recording-status]'), { timeout: 30000 });
}

export const recordingStatus = (page) =>
  page.evaluate(() => document.querySelector('[data-recording-status]')?.getAttribute('data-recording-status'));

export async function waitStatus(page, status) {
  await page.waitForFunction(
    (s) => document.querySelector('[data-recording-status]')?.getAttribute('data-recording-status') === s,
    { timeout: 30000 },
    status,
  );
}

/** Ticks the consent box and starts with the chosen sources. */
export async function startFromPanel(page) {
  await page.waitForSelector('button::-p-text(Start Recording)', { timeout: 30000 });
  await click(page, 'span', 'I have the right to record or process this');
  await click(page, 'button', 'Start Recording');
  await waitStatus(page, 'recording');
}

export async function waitText(page, text, timeout = 30000) {
  await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout }, text);
}

/** Opens Record Live, records for two seconds and stops; the player then holds the recording. */
export async function recordTwoSeconds(page) {
  await openRecorder(page);
  await startFromPanel(page);
  await page.waitForFunction(() => document.querySelector('[data-testid="recording-timer"]')?.textContent >= '0:02', {
    timeout: 30000,
  });
  await click(page, 'button', 'Stop');
  await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
}


/**
 * SHA-256 and size of the blob the player plays. The blob is read from the
 * player component's props (the element only carries its blob: address, and
 * the window's policy admits no fetch of blob: addresses).
 */
export async function playerBlobDigest(page) {
  return page.evaluate(async () => {
    const audio = document.querySelector('audio[aria-label="Recorded audio"]');
    const key = Object.keys(audio).find((k) => k.startsWith('__reactFiber$'));
    let fiber = audio[key];
    while (fiber && !(fiber.memoizedProps && fiber.memoizedProps.blob instanceof Blob)) fiber = fiber.return;
    const blob = fiber.memoizedProps.blob;
    const bytes = await new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(blob);
    });
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return { size: blob.size, type: blob.type, sha: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
  });
}

export const recordingsDir = (dirs) => join(dirs.appdata, 'Quorvel', 'recordings');

/** The finished recordings in the folder, newest last. */
export function finishedRecordings(dirs, prefix = 'recording_') {
  try {
    return readdirSync(recordingsDir(dirs))
      .filter((n) => n.startsWith(prefix) && n.endsWith('.ogg'))
      .map((n) => join(recordingsDir(dirs), n))
      .sort((a, b) => statSync(a).mtimeMs - statSync(b).mtimeMs);
  } catch {
    return [];
  }
}

/** Every recovery file (chunks and session files) under the application's data folder. */
export function recoveryFiles(dirs) {
  const out = [];
  const walk = (dir) => {
    let entries = [];
    try {
      entries = readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const p = join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/^(chunk_.*\.bin|session_.*\.json)$/.test(e.name)) out.push(p);
    }
  };
  walk(join(dirs.appdata, 'Quorvel'));
  return out;
}

export function fileDigest(path) {
  const bytes = readFileSync(path);
  return { size: bytes.length, sha: createHash('sha256').update(bytes).digest('hex') };
}

/** Plays the player's audio (muted) until its time moves; answers its duration. */
export async function playPlayer(page, selector = 'audio[aria-label="Recorded audio"]') {
  return page.evaluate(async (s) => {
    const audio = document.querySelector(s);
    audio.muted = true;
    await audio.play();
    const started = performance.now();
    while (audio.currentTime <= 0.2) {
      if (performance.now() - started > 20000) throw new Error('the player did not play');
      await new Promise((r) => setTimeout(r, 50));
    }
    audio.pause();
    return { duration: audio.duration, played: audio.currentTime };
  }, selector);
}

/** Reloads the document from inside the page and waits until the new one runs. */
export async function reloadPage(page) {
  await page.evaluate(() => {
    window.__beforeReload = true;
    setTimeout(() => location.reload(), 0);
  });
  const { until } = await import('./wait.mjs');
  await until(
    () => page.evaluate(() => document.readyState === 'complete' && !window.__beforeReload).catch(() => false),
    'the reloaded document',
  );
}
