// The core's token requests in the real window: when the stand-in refuses
// the token an upload carries, the core asks the page ("upload:auth-required")
// and the page answers with the signed-in session's own token, which the
// retried requests then carry; a request for another account's token gets no
// answer, so that account's upload waits for its own sign-in.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { createUser, requestLog, signInWithPassword } from '../lib/session.mjs';
import {
  bearerOf,
  claimsOf,
  controlJson,
  coreEntry,
  enqueueInCore,
  fromPage,
  makeWav,
  rowOf,
  seedMeeting,
  sha256,
  storedObject,
} from '../lib/uploads.mjs';
import { until } from '../lib/wait.mjs';

/** A seeded opaque token of `userId` that the stand-in answers as expired (401 PGRST303). */
async function expiredToken(backend, userId) {
  const token = `e2e-expired-${randomUUID()}`;
  await backend.control('POST', 'seed', { tokens: [{ token, userId, expired: true }] });
  return token;
}

/** The requests the core sent for one queued meeting, in order. */
const coreRequestsFor = (log, { meetingId, key }, after = 0) =>
  log.filter(
    (r) => r.seq > after && !fromPage(r) && (r.target.includes(meetingId) || r.target.includes(encodeURI(key))),
  );

const lastSeq = async (backend) => (await requestLog(backend)).at(-1)?.seq ?? 0;

const isUpload = (r, key) => r.method === 'POST' && r.target === `/storage/v1/object/meeting-files/${key}`;

/** The tokens the page itself sent (its own session's). */
const pageTokens = (log) => new Set(log.filter(fromPage).map(bearerOf).filter(Boolean));

const CASES = [
  {
    name: 'a 401 on the storage upload',
    // A valid token of another session of the same user: only the refusal makes the core ask.
    token: async (backend, user) => (await controlJson(backend, 'POST', 'session', { userId: user.id })).access_token,
    fault: (key) => ({ method: 'POST', path: `/storage/v1/object/meeting-files/${key}`, status: 401, body: { statusCode: '401', error: 'Unauthorized', message: 'jwt expired' } }),
  },
  { name: 'a token that expired while queued', token: (backend, user) => expiredToken(backend, user.id) },
];

describe('upload token requests', () => {
  const session = useApp({ backend: true });
  let userA;
  async function signedInAsA() {
    if (userA) return;
    userA = await createUser(session.backend);
    await signInWithPassword(session.app.page, userA);
  }

  for (const [i, c] of CASES.entries()) {
    test(`${c.name}: the page answers with its session's token and the upload goes up with it`, { timeout: 120000 }, async () => {
      const { page } = session.app;
      const { backend } = session;
      await signedInAsA();
      const meeting = await seedMeeting(backend, userA.id);
      const file = join(session.dirs.base, `token-${i}.wav`);
      const bytes = makeWav(file, { tone: 300 + 100 * i });
      const queuedToken = await c.token(backend, userA);
      if (c.fault) await backend.control('POST', 'fault', c.fault(meeting.key));
      const mark = await lastSeq(backend);

      const id = await enqueueInCore(page, meeting, { userId: userA.id, file, token: queuedToken });
      const stored = await until(() => storedObject(backend, meeting.key), 'the recording in storage', { attempts: 2400 });
      assert.equal(sha256(stored), sha256(bytes), 'the stored object is the file, byte for byte');

      const log = await requestLog(backend);
      const core = coreRequestsFor(log, meeting, mark);
      const tokens = core.map(bearerOf);
      const refused = tokens.lastIndexOf(queuedToken);
      assert.ok(refused >= 0, 'the core first sent the queued token');
      const answered = tokens.slice(refused + 1);
      assert.ok(answered.length > 0, 'the core sent again after the refusal');
      const [answer] = answered;
      assert.ok(answered.every((t) => t === answer), `one token after the refusal: ${answered.length}`);
      assert.notEqual(answer, queuedToken);
      assert.equal(claimsOf(answer)?.sub, userA.id, 'the answer is a token of the signed-in user');
      assert.ok(pageTokens(log).has(answer), "the answer is the page's own session token");
      const uploads = core.filter((r) => isUpload(r, meeting.key));
      assert.equal(bearerOf(uploads.at(-1)), answer, 'the upload that went through carried the answer');
      if (c.fault) {
        assert.equal(uploads.length, 2, 'the refused upload and its retry');
        assert.ok(uploads[0].fault, 'the first upload met the 401');
      }
      await until(async () => (await coreEntry(page, id))?.status === 'synced', 'the entry synced');
      await until(async () => (await rowOf(backend, 'meetings', meeting.meetingId)).sync_status === 'synced', 'the meeting marked synced');
    });
  }

  test("the core's request for another account's token is left unanswered; that upload waits for its own sign-in", { timeout: 240000 }, async () => {
    const { page } = session.app;
    const { backend } = session;
    await signedInAsA();
    const userB = await createUser(backend);
    const meeting = await seedMeeting(backend, userB.id);
    const file = join(session.dirs.base, 'other-account.wav');
    const bytes = makeWav(file, { tone: 900 });
    const queuedToken = await expiredToken(backend, userB.id);
    const mark = await lastSeq(backend);

    const id = await enqueueInCore(page, meeting, { userId: userB.id, file, token: queuedToken });
    // The core waits a bounded time for an answer, then puts the entry back with a later retry time.
    const deferred = await until(
      async () => {
        const e = await coreEntry(page, id);
        return e && (e.nextRetryAt || e.status !== 'pending') ? e : null;
      },
      'the unanswered token request to run out',
      { attempts: 1200, every: 100 },
    );
    assert.equal(deferred.status, 'pending', JSON.stringify(deferred));
    const before = coreRequestsFor(await requestLog(backend), meeting, mark);
    assert.ok(before.length > 0);
    assert.deepEqual(new Set(before.map(bearerOf)), new Set([queuedToken]), "no request of B's upload carried A's token");
    assert.equal(await storedObject(backend, meeting.key), null);

    // Signed in as B, the page hands the core B's token and the upload goes up with it.
    await page.evaluate(() => {
      history.pushState(null, '', '/profile');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    const signOut = await page.waitForSelector('xpath/.//button[normalize-space()="Sign Out"]', { timeout: 30000 });
    await signOut.click();
    await page.waitForFunction(() => location.pathname === '/auth', { timeout: 30000 });
    await signInWithPassword(page, userB);
    const stored = await until(() => storedObject(backend, meeting.key), "B's recording in storage", { attempts: 1500, every: 100 });
    assert.equal(sha256(stored), sha256(bytes));
    const log = await requestLog(backend);
    const upload = coreRequestsFor(log, meeting, mark).filter((r) => isUpload(r, meeting.key)).at(-1);
    assert.equal(claimsOf(bearerOf(upload))?.sub, userB.id, "the upload carried B's own token");
    assert.ok(pageTokens(log).has(bearerOf(upload)), "B's page session token");
  });
});
