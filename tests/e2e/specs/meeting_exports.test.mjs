// The reviewed minutes' export menu of the meeting page in the real window:
// each file format lands in a temporary Downloads folder (the XDG Downloads
// folder redirected into the test's home) with the meeting's content, and the
// transcript's download menu does the same for its text formats.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { waitText } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const STEM = 'MOM_Budget_review_2026-12-10';

/** One format of the menu: its item, the file it writes and what the file must hold. */
const MINUTES_FORMATS = [
  { item: 'Export as TXT', file: `${STEM}.txt`, check: (b) => assert.ok(b.toString('utf8').includes('Ship on Friday')) },
  {
    item: 'Export as Markdown',
    file: `${STEM}.md`,
    check: (b) => {
      const text = b.toString('utf8');
      assert.ok(text.startsWith('---\n'), 'front matter');
      assert.match(text, /quorvel_url: "?https?:\/\/[^\n]*\/projects\/[^/]+\/meetings\/[^/\n"]+"?\n/);
      assert.ok(text.includes('Ship on Friday'));
    },
  },
  { item: 'Export as Word', file: `${STEM}.docx`, check: (b) => assert.equal(b.subarray(0, 2).toString('latin1'), 'PK') },
  { item: 'Export as PDF', file: `${STEM}.pdf`, check: (b) => assert.equal(b.subarray(0, 5).toString('latin1'), '%PDF-') },
  {
    item: 'Export as JSON',
    file: `${STEM}.json`,
    check: (b) => assert.ok(JSON.stringify(JSON.parse(b.toString('utf8'))).includes('Ship on Friday')),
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
      dirs.downloads = join(dirs.base, 'dl');
      mkdirSync(dirs.downloads, { recursive: true });
      writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
      return {};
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

  test('every minutes format and every transcript text format lands in Downloads', { timeout: 180000 }, async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    const { projectId, meetingId } = await seedReviewedMeeting(session.backend, user);
    await signInWithPassword(page, user);
    // The project's card in the list means sign-in's own redirects are over.
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes('Finance')),
      { timeout: 15000 },
    );
    await page.evaluate((p) => {
      history.pushState(null, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, `/projects/${projectId}/meetings/${meetingId}`);
    await waitText(page, 'Reviewed & Locked');

    const { downloads } = session.dirs;
    for (const format of MINUTES_FORMATS) {
      await pick(page, 'Export', format.item);
      await until(() => readdirSync(downloads).includes(format.file), `${format.file} in Downloads`);
      format.check(readFileSync(join(downloads, format.file)));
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
      assert.ok(readFileSync(join(downloads, saved[0]), 'utf8').includes('We agreed to ship on Friday.'));
    }
    assert.equal(readdirSync(downloads).length, MINUTES_FORMATS.length + 2, 'nothing was saved twice');
  });
});
