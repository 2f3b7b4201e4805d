// Uploads in the real window against the backend stand-in: audio files to
// queue, meetings to queue them for, the core's queue through the page's
// bridge, the objects that reached storage and the requests that carried them.
import { execFileSync } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage } from './app.mjs';

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** A short WAV made by sox; `tone` sets its pitch so every file's bytes differ. */
export function makeWav(path, { seconds = 1, tone = 440 } = {}) {
  execFileSync('sox', ['-n', '-r', '16000', '-c', '1', path, 'synth', String(seconds), 'sine', String(tone)], {
    stdio: 'ignore',
  });
  return readFileSync(path);
}

/** A control route's JSON answer (the stand-in's `control()` answers nothing). */
export async function controlJson(backend, method, path, body) {
  const res = await fetch(`${backend.url}/__control/${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`control ${path}: ${res.status}`);
  return res.json();
}

/** A project with one meeting of `userId` at the stand-in; answers their ids and the meeting's object key. */
export async function seedMeeting(backend, userId, { ext = 'wav', title = 'Queued upload' } = {}) {
  const projectId = randomUUID();
  const meetingId = randomUUID();
  await backend.seed({
    projects: [{ id: projectId, user_id: userId, name: `Uploads ${projectId.slice(0, 4)}` }],
    meetings: [{ id: meetingId, project_id: projectId, user_id: userId, title, sync_status: 'pending' }],
  });
  return { projectId, meetingId, key: `${userId}/${meetingId}.${ext}` };
}

/** The bytes of a stored object of the meeting bucket, or null while it is not there. */
export async function storedObject(backend, key) {
  const { objectsDir } = await controlJson(backend, 'GET', 'info');
  try {
    return readFileSync(join(objectsDir, 'meeting-files', encodeURIComponent(key)));
  } catch {
    return null;
  }
}

export async function rowOf(backend, table, id) {
  return (await controlJson(backend, 'GET', `rows/${table}`)).find((r) => r.id === id);
}

/** Queues `file` for a seeded meeting on the core's queue through the page's bridge; answers the entry's id. */
export async function enqueueInCore(page, { meetingId, projectId, key }, { userId, file, token }) {
  const request = { meetingId, projectId, userId, filePath: file, fileName: key, mimeType: 'audio/wav', authToken: token };
  const queued = await invokeInPage(page, 'enqueue_upload', { request });
  if (!queued.ok) throw new Error(`enqueue_upload: ${JSON.stringify(queued.error)}`);
  return queued.value;
}

/** The core's entry `id` (any user, any status). */
export async function coreEntry(page, id) {
  const all = await invokeInPage(page, 'get_upload_queue_entries', {});
  if (!all.ok) throw new Error(`get_upload_queue_entries: ${JSON.stringify(all.error)}`);
  return all.value.find((e) => e.id === id);
}

const header = (request, name) => request.headers.find(([n]) => n.toLowerCase() === name)?.[1];

/** The bearer token a logged request carried, or null. */
export const bearerOf = (request) => /^Bearer (.+)$/i.exec(header(request, 'authorization') ?? '')?.[1] ?? null;

/** Requests the page's own web view sent (it names its origin; the core's client does not). */
export const fromPage = (request) => header(request, 'origin') !== undefined;

/** The claims of an access token of the stand-in's auth service, or null for an opaque token. */
export function claimsOf(token) {
  try {
    return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
  } catch {
    return null;
  }
}

const meetingPath = /^\/projects\/[^/]+\/meetings\/([^/?]+)$/;

/**
 * Picks `file` in the project's New Meeting form, lets the stand-in transcribe
 * it (past the speech check's "Transcribe anyway" when it balks) and creates
 * the meeting; answers the new meeting's id. The picked bytes then go to the
 * page's own upload queue.
 */
export async function createMeetingFromPickedFile(page, projectId, file) {
  const { openImportChooser } = await import('./import_host.mjs');
  const input = await openImportChooser(page, projectId);
  if (!input) throw new Error('the New Meeting form hosts no audio import');
  await input.uploadFile(file);
  await page.waitForFunction(() => document.body.innerText.includes('Import Audio File'), { timeout: 30000 });
  await page.click('button::-p-text(Import & Transcribe)');
  for (;;) {
    const state = await page
      .waitForFunction(
        () => {
          if (document.body.innerText.includes('Transcript (you can edit)')) return 'done';
          const anyway = [...document.querySelectorAll('button')].some((b) => b.textContent === 'Transcribe anyway');
          return anyway ? 'ask' : false;
        },
        { timeout: 60000, polling: 100 },
      )
      .catch(async (error) => {
        throw new Error(`no transcript: ${error.message}; the window shows: ${await page.evaluate(() => document.body.innerText)}`);
      });
    if ((await state.jsonValue()) === 'done') break;
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Transcribe anyway')?.click());
  }
  await page.click('button::-p-text(Create Meeting)');
  const handle = await page.waitForFunction(
    (re) => new RegExp(re).exec(location.pathname)?.[1] ?? false,
    { timeout: 60000 },
    meetingPath.source,
  );
  return handle.jsonValue();
}

/** The page's own queue as IndexedDB holds it: each entry's id, meeting, status and the size of its bytes. */
export function pageQueueEntries(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('UploadQueue');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('uploads')) {
            db.close();
            resolve([]);
            return;
          }
          const all = db.transaction('uploads', 'readonly').objectStore('uploads').getAll();
          all.onerror = () => reject(all.error);
          all.onsuccess = () => {
            db.close();
            resolve(
              all.result.map((e) => ({
                id: e.id,
                meetingId: e.meetingId,
                status: e.status,
                retryCount: e.retryCount,
                errorMessage: e.errorMessage,
                bytes: e.blobData?.byteLength ?? 0,
              })),
            );
          };
        };
      }),
  );
}
