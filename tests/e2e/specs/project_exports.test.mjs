// The project page's exports in the real window: a register as CSV (every
// cell quoted, a cell a spreadsheet would run as a formula made inert) and as
// Word (read back from its document XML), and the milestones' timeline as a
// PNG picture and a PDF, each landing in a temporary Downloads folder. The
// picture is drawn without fetching web fonts: a fetch the window's policy
// refuses would fail the test as a policy violation.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { redirectDownloads, settledFile } from '../lib/downloads.mjs';
import { openProject } from '../lib/recorder.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { until } from '../lib/wait.mjs';

const FORMULA_TASK = '=HYPERLINK("http://127.0.0.1/x","Book the venue")';

async function seedProject(backend, userId) {
  const projectId = randomUUID();
  const meetingId = randomUUID();
  const momId = randomUUID();
  await backend.seed({
    projects: [{ id: projectId, user_id: userId, name: 'Harbour Launch' }],
    meetings: [
      { id: meetingId, project_id: projectId, user_id: userId, title: 'Kick-off', meeting_date: '2026-11-02', status: 'confirmed', source: 'transcript' },
    ],
    mom_documents: [{ id: momId, meeting_id: meetingId, summary: 'Plans.', is_reviewed: true }],
    action_items: [
      { mom_id: momId, task: FORMULA_TASK, owner: 'Rosa', status: 'pending', created_at: '2026-11-02T10:00:00Z' },
      { mom_id: momId, task: 'Order "large" signs', owner: 'Ken', status: 'blocked', created_at: '2026-11-02T10:01:00Z' },
    ],
    milestones: [
      { project_id: projectId, name: 'Venue booked', planned_date: '2026-11-20', status: 'pending' },
      { project_id: projectId, name: 'Launch day', planned_date: '2026-12-15', status: 'at_risk' },
    ],
  });
  return projectId;
}

/** Runs `act` and answers the one file it added to Downloads, once its bytes are there. */
async function newDownload(downloads, act, what, check) {
  const before = new Set(readdirSync(downloads));
  await act();
  const added = await until(() => {
    const names = readdirSync(downloads).filter((n) => !before.has(n));
    return names.length > 0 ? names : null;
  }, what);
  assert.equal(added.length, 1, added.join(', '));
  await settledFile(join(downloads, added[0]), check, what);
  return join(downloads, added[0]);
}

const wordText = (path) =>
  execFileSync('unzip', ['-p', path, 'word/document.xml'])
    .toString('utf8')
    .replace(/<[^>]+>/g, ' ')
    .replace(/&quot;/g, '"')
    .replace(/&amp;/g, '&');

describe('project exports', () => {
  const session = useApp({
    backend: true,
    prepare: async ({ dirs }) => {
      redirectDownloads(dirs);
      return {};
    },
  });

  /** Selects the tab; a click that lands while the project page is still rendering is lost, so it is clicked again. */
  async function openTab(page, name) {
    const selected = `xpath/.//button[@role="tab" and normalize-space()="${name}" and @aria-selected="true"]`;
    for (let round = 0; ; round++) {
      const tab = await page.waitForSelector(`xpath/.//button[@role="tab" and normalize-space()="${name}"]`, { timeout: 30000 });
      await tab.click();
      const shown = await page.waitForSelector(selected, { timeout: 3000 }).then(
        () => true,
        () => false,
      );
      if (shown) return;
      assert.ok(round < 20, `the ${name} tab never became selected`);
    }
  }

  test('the action-items register as CSV and Word, the timeline as PNG and PDF', { timeout: 180000 }, async () => {
    const { page } = session.app;
    const { downloads } = session.dirs;
    const user = await createUser(session.backend);
    const projectId = await seedProject(session.backend, user.id);
    await signInWithPassword(page, user);
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="project-card"]')].some((c) => c.textContent.includes('Harbour Launch')),
      { timeout: 15000 },
    );
    await openProject(page, projectId);

    await openTab(page, 'Action Items');
    await page.waitForFunction(() => document.body.innerText.includes('Order "large" signs'), { timeout: 15000 });
    const exportAs = (choice) => page.select('select[aria-label="Export"]', choice);

    const csv = await newDownload(downloads, () => exportAs('register-csv'), 'the register CSV', (bytes) => {
      const lines = bytes.toString('utf8').split('\n');
      const taskRows = lines.filter((l) => l.includes('HYPERLINK') || l.includes('signs'));
      assert.equal(taskRows.length, 2, lines.join('\n'));
      assert.ok(taskRows[0].includes(`,"'=HYPERLINK(""http://127.0.0.1/x"",""Book the venue"")","Rosa",`), taskRows[0]);
      assert.ok(taskRows[1].includes(',"Order ""large"" signs","Ken",'), taskRows[1]);
      assert.ok(taskRows.every((row) => row.includes(',"2026-11-02",')), "the meeting's calendar date");
      for (const line of lines.filter((l) => l !== '')) assert.match(line, /^"/, 'every cell quoted');
    });
    assert.ok(csv.endsWith('.csv'), csv);

    const word = await newDownload(downloads, () => exportAs('register-word'), 'the register Word file', (_b, path) => {
      const text = wordText(path);
      for (const want of ['Harbour Launch', FORMULA_TASK, 'Order "large" signs', 'Rosa', 'Ken']) {
        assert.ok(text.includes(want), `${want} in the Word register`);
      }
    });
    assert.ok(word.endsWith('.docx'), word);

    await openTab(page, 'Milestones');
    await page.waitForFunction(() => document.body.innerText.includes('Launch day'), { timeout: 15000 });
    const png = await newDownload(downloads, () => page.click('button::-p-text(Export as PNG)'), 'the timeline PNG', (picture) => {
      assert.equal(picture.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'a PNG file');
      assert.ok(picture.readUInt32BE(16) > 0 && picture.readUInt32BE(20) > 0, 'with a size');
      assert.equal(picture.subarray(-8, -4).toString('latin1'), 'IEND', 'complete');
    });
    assert.ok(png.endsWith('.png'), png);

    const pdf = await newDownload(downloads, () => page.click('button::-p-text(Export as PDF)'), 'the timeline PDF', (b, path) => {
      assert.equal(b.subarray(0, 5).toString('latin1'), '%PDF-');
      execFileSync('pdfinfo', [path], { stdio: 'ignore' });
    });
    assert.ok(pdf.endsWith('.pdf'), pdf);
  });
});
