// The reviewed minutes' export menu of the meeting page in the real window:
// each file format lands in a temporary Downloads folder (the XDG Downloads
// folder redirected into the test's home) with the meeting's content (Word
// read back from its document XML, PDF through pdftotext), never over an
// earlier file, and the transcript's download menu does the same for its
// text formats. The window runs west of UTC, so a calendar date read as UTC
// midnight would show the day before. On the same page, the original
// recording plays from this computer and is copied into Downloads, and the
// minutes are saved beside the recording.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeInPage, useApp } from '../lib/app.mjs';
import { redirectDownloads, settledFile } from '../lib/downloads.mjs';
import { playPlayer, recordingsDir, waitText } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { makeWav, sha256 } from '../lib/uploads.mjs';
import { until } from '../lib/wait.mjs';

const STEM = 'MOM_Budget_review_2026-12-10';
const ZONE = 'America/Los_Angeles';
// The recording's own name, unlike the meeting's display name, so a note named after it is told apart.
const RECORDING_NAME = '2026-12-10 Budget call';

/** The text of each paragraph of a Word file's document XML. */
function wordParagraphs(path) {
  const xml = execFileSync('unzip', ['-p', path, 'word/document.xml']).toString('utf8');
  return xml
    .split('</w:p>')
    .map((p) => [...p.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]).join(''))
    .filter((t) => t !== '');
}

/** Asserts that `lines` holds each of `expected` in this order (other lines may stand between). */
function assertInOrder(lines, expected) {
  let at = 0;
  for (const want of expected) {
    const found = lines.findIndex((line, i) => i >= at && line.trim() === want);
    assert.ok(found >= 0, `"${want}" after line ${at} in:\n${lines.join('\n')}`);
    at = found + 1;
  }
}

const MINUTES_SECTIONS = ['MINUTES OF MEETING', 'Meeting: Budget review', 'Date: December 10, 2026', 'Summary', 'The team agreed to ship on Friday.'];

/** One format of the menu: its item, the file it writes and what the file must hold. */
const MINUTES_FORMATS = [
  {
    item: 'Export as TXT',
    file: `${STEM}.txt`,
    check: (b) => {
      const lines = b.toString('utf8').split('\n');
      assert.deepEqual(lines.slice(0, 6), ['='.repeat(60), 'MINUTES OF MEETING', '='.repeat(60), '', 'Meeting: Budget review', 'Date: December 10, 2026']);
      assertInOrder(lines, ['SUMMARY', 'The team agreed to ship on Friday.', 'DECISIONS', '1. Ship on Friday', 'ACTION ITEMS', '1. Review the budget', 'Owner: Ben | Status: Pending']);
    },
  },
  {
    item: 'Export as Markdown',
    file: `${STEM}.md`,
    check: (b) => {
      const text = b.toString('utf8');
      assert.ok(text.startsWith('---\ntitle: "Budget review"\ndate: 2026-12-10\nproject: "Finance"\n'), text.slice(0, 120));
      assert.match(text, /quorvel_url: "?https?:\/\/[^\n]*\/projects\/[^/]+\/meetings\/[^/\n"]+"?\n/);
      assert.ok(text.includes('Ship on Friday'));
    },
  },
  {
    item: 'Export as Word',
    file: `${STEM}.docx`,
    check: (b, path) => {
      assert.equal(b.subarray(0, 2).toString('latin1'), 'PK');
      assertInOrder(wordParagraphs(path), [...MINUTES_SECTIONS, 'Attendees', '1. Ana', '2. Ben', 'Decisions', '1. Ship on Friday', 'Action Items', '1. Review the budget']);
    },
  },
  {
    item: 'Export as PDF',
    file: `${STEM}.pdf`,
    check: (b, path) => {
      assert.equal(b.subarray(0, 5).toString('latin1'), '%PDF-');
      const lines = execFileSync('pdftotext', [path, '-']).toString('utf8').split('\n');
      assertInOrder(lines, [...MINUTES_SECTIONS, 'Decisions', 'Action Items']);
      assert.ok(lines.some((l) => l.includes('Ship on Friday')) && lines.some((l) => l.includes('Review the budget')));
      assert.ok(lines.some((l) => /Page 1 of 1$/.test(l.trim())), 'the page footer');
    },
  },
  {
    item: 'Export as JSON',
    file: `${STEM}.json`,
    check: (b) => {
      const doc = JSON.parse(b.toString('utf8'));
      // The stored meeting date as the backend answers it (a timestamp at the day's start).
      assert.equal(doc.meeting.title, 'Budget review');
      assert.match(doc.meeting.date, /^2026-12-10/);
      assert.deepEqual(doc.decisions.map((d) => d.text), ['Ship on Friday']);
      assert.deepEqual(doc.actionItems.map((a) => [a.task, a.owner]), [['Review the budget', 'Ben']]);
    },
  },
];

/** A project with a meeting whose minutes are reviewed, holding a transcript and one decision. */
async function seedReviewedMeeting(backend, user) {
  const projectId = randomUUID();
  const meetingId = randomUUID();
  const momId = randomUUID();
  await backend.seed({
    projects: [{ id: projectId, user_id: user.id, name: 'Finance' }],
    meetings: [
      { id: meetingId, project_id: projectId, user_id: user.id, title: 'Budget review', meeting_date: '2026-12-10', status: 'confirmed', source: 'transcript' },
    ],
    transcripts: [{ meeting_id: meetingId, content: 'Ana: We agreed to ship on Friday.\nBen: I will review the budget.' }],
    mom_documents: [{ id: momId, meeting_id: meetingId, summary: 'The team agreed to ship on Friday.', attendees: ['Ana', 'Ben'], is_reviewed: true }],
    decisions: [{ mom_id: momId, text: 'Ship on Friday' }],
    action_items: [{ mom_id: momId, task: 'Review the budget', owner: 'Ben' }],
  });
  return { projectId, meetingId };
}

describe('meeting exports', () => {
  const session = useApp({
    backend: true,
    prepare: async ({ dirs }) => {
      redirectDownloads(dirs);
      return { env: { TZ: ZONE } };
    },
  });

  /** Clicks the first element matching the XPath `path`, waiting for it to appear. */
  async function clickXPath(page, path) {
    const handle = await page.waitForSelector(`xpath/${path}`, { timeout: 15000 });
    await handle.click();
  }

  /** Opens a menu by its trigger's exact text and picks the item whose text starts with `item`. */
  async function pick(page, trigger, item) {
    await clickXPath(page, `.//button[normalize-space()="${trigger}"]`);
    await clickXPath(page, `.//*[@role="menuitem"][starts-with(normalize-space(), "${item}")]`);
    await page.waitForFunction(() => !document.querySelector('[role="menu"]'), { timeout: 10000 });
  }

  let meeting;
  /** Signs in once with the seeded meeting and shows its page (afresh, so its cards look again). */
  async function openMeeting(page) {
    if (!meeting) {
      const user = await createUser(session.backend);
      meeting = { user, ...(await seedReviewedMeeting(session.backend, user)) };
      await signInWithPassword(page, user);
      // The project's card in the list means sign-in's own redirects are over.
      await page.waitForFunction(
        () => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes('Finance')),
        { timeout: 15000 },
      );
    }
    await page.evaluate((p) => {
      history.pushState(null, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, `/projects/${meeting.projectId}`);
    await page.waitForSelector('[data-testid="project-screen"]', { timeout: 15000 });
    await page.evaluate((p) => {
      history.pushState(null, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, `/projects/${meeting.projectId}/meetings/${meeting.meetingId}`);
    await waitText(page, 'Reviewed & Locked');
  }

  test('every minutes format and every transcript text format lands in Downloads', { timeout: 180000 }, async () => {
    const { page } = session.app;
    await openMeeting(page);
    assert.equal(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone), ZONE, 'the window runs west of UTC');

    const { downloads } = session.dirs;
    for (const format of MINUTES_FORMATS) {
      await pick(page, 'Export', format.item);
      await until(() => readdirSync(downloads).includes(format.file), `${format.file} in Downloads`);
      await settledFile(join(downloads, format.file), format.check);
    }

    for (const [item, file] of [
      ['Transcript (.txt)', 'txt'],
      ['Transcript (.md)', 'md'],
    ]) {
      const before = readdirSync(downloads).length;
      await pick(page, 'Download', item);
      await until(() => readdirSync(downloads).length > before, `the transcript's .${file} in Downloads`);
      const saved = readdirSync(downloads).filter((n) => n.endsWith(`.${file}`) && !n.startsWith('MOM_'));
      assert.equal(saved.length, 1, readdirSync(downloads).join(', '));
      await settledFile(join(downloads, saved[0]), (b) => assert.ok(b.toString('utf8').includes('We agreed to ship on Friday.')));
    }
    assert.equal(readdirSync(downloads).length, MINUTES_FORMATS.length + 2, 'nothing was saved twice');

    // A second export of a name already in Downloads gets a name of its own.
    const first = readFileSync(join(downloads, `${STEM}.pdf`));
    await pick(page, 'Export', 'Export as PDF');
    await until(() => readdirSync(downloads).includes(`${STEM} (1).pdf`), 'the second PDF beside the first');
    assert.equal(sha256(readFileSync(join(downloads, `${STEM}.pdf`))), sha256(first), 'the first PDF is untouched');
    await settledFile(join(downloads, `${STEM} (1).pdf`), MINUTES_FORMATS.find((f) => f.item === 'Export as PDF').check);
  });

  test('the original recording plays from this computer and its copy lands in Downloads byte for byte', { timeout: 120000 }, async () => {
    const { page } = session.app;
    await openMeeting(page);
    const folder = recordingsDir(session.dirs);
    mkdirSync(folder, { recursive: true });
    const bytes = makeWav(join(folder, 'recording_1765400000.wav'), { seconds: 3 });
    const recorded = join(folder, 'recording_1765400000.wav');
    const registered = await invokeInPage(page, 'register_local_recording', {
      meetingId: meeting.meetingId,
      userId: meeting.user.id,
      filePath: recorded,
      displayName: RECORDING_NAME,
    });
    assert.deepEqual(registered, { ok: true, value: join(folder, `${RECORDING_NAME}.wav`) });
    await openMeeting(page);

    const card = await page.waitForSelector('[data-testid="original-recording"]', { timeout: 15000 });
    const play = await card.waitForSelector('xpath/.//button[normalize-space()="Play from this computer"]', { timeout: 15000 });
    await play.click();
    await page.waitForSelector('audio[aria-label="Original recording of Budget review"]', { timeout: 15000 });
    const { played } = await playPlayer(page, 'audio[aria-label="Original recording of Budget review"]');
    assert.ok(played > 0.2);

    const { downloads } = session.dirs;
    const before = new Set(readdirSync(downloads));
    const download = await card.waitForSelector('xpath/.//button[normalize-space()="Download audio"]');
    await download.click();
    await waitText(page, 'Saved to your Downloads folder');
    const copies = await until(() => {
      const added = readdirSync(downloads).filter((n) => !before.has(n));
      return added.length > 0 ? added : null;
    }, 'the copy in Downloads');
    assert.deepEqual(copies, [`${RECORDING_NAME}.wav`]);
    await settledFile(join(downloads, copies[0]), (b) => assert.equal(sha256(b), sha256(bytes)));
    assert.equal(sha256(readFileSync(registered.value)), sha256(bytes), 'the recording stays where it was');
  });

  test('the minutes saved to the recordings folder land beside the recording, never over an edited copy', { timeout: 120000 }, async () => {
    const { page } = session.app;
    await openMeeting(page);
    const folder = recordingsDir(session.dirs);
    mkdirSync(folder, { recursive: true });
    // Named after the meeting's recording (registered above) when there is one, else after the meeting.
    const stem = readdirSync(folder).includes(`${RECORDING_NAME}.wav`) ? RECORDING_NAME : '2026-12-10 Finance - Budget review';
    const note = join(folder, `${stem}.md`);
    const exported = join(session.dirs.downloads, `${STEM}.md`);
    if (!existsSync(exported)) await pick(page, 'Export', 'Export as Markdown');
    const markdown = (await settledFile(exported)).toString('utf8');

    await pick(page, 'Export', 'Save to recordings folder');
    await waitText(page, 'Saved to your recordings folder');
    await until(() => readdirSync(folder).includes(`${stem}.md`), 'the note beside the recording');
    await settledFile(note, (b) => assert.equal(b.toString('utf8'), markdown, "the note is the Markdown export's text"));

    const edited = `${markdown}\nMy own notes.\n`;
    writeFileSync(note, edited);
    const before = new Set(readdirSync(folder));
    await pick(page, 'Export', 'Save to recordings folder');
    const added = await until(() => {
      const names = readdirSync(folder).filter((n) => !before.has(n));
      return names.length > 0 ? names : null;
    }, 'a second note beside the edited one');
    assert.equal(added.length, 1, added.join(', '));
    assert.ok(added[0].endsWith('.md') && added[0].startsWith(stem), added[0]);
    await settledFile(join(folder, added[0]), (b) => assert.equal(b.toString('utf8'), markdown));
    assert.equal(readFileSync(note, 'utf8'), edited, 'the edited note is kept as the user left it');
  });
});
