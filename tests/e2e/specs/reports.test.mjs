// The reports page in the real window against the backend stand-in: a
// signed-in user's seeded project shows its four reports, and one report is
// exported as a file into the Downloads folder through the core.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useApp } from '../lib/app.mjs';
import { createUser, signInWithPassword } from '../lib/session.mjs';
import { openScreen } from '../lib/navigate.mjs';

async function seedProject(backend, userId) {
  const now = Date.now();
  const day = (n) => new Date(now - n * 86_400_000).toISOString();
  await backend.control('POST', 'seed', {
    rows: {
    projects: [{ id: `p-${userId}`, user_id: userId, name: 'Harbour Launch' }],
    meetings: [
      { id: `m-${userId}`, user_id: userId, project_id: `p-${userId}`, title: 'Weekly sync', status: 'confirmed', meeting_date: day(2).slice(0, 10) },
    ],
    mom_documents: [{ id: `mom-${userId}`, meeting_id: `m-${userId}` }],
    action_items: [
      { id: `a1-${userId}`, mom_id: `mom-${userId}`, task: 'Book the venue', owner: 'Rosa', status: 'completed', created_at: day(5) },
      { id: `a2-${userId}`, mom_id: `mom-${userId}`, task: 'Draft the invite', owner: 'Rosa', status: 'pending', created_at: day(3) },
      { id: `a3-${userId}`, mom_id: `mom-${userId}`, task: 'Order signs', owner: 'Ken', status: 'blocked', created_at: day(1) },
    ],
    risks: [{ id: `r1-${userId}`, mom_id: `mom-${userId}`, description: 'Supplier may slip', severity: 'critical', created_at: day(4) }],
    decisions: [{ id: `d1-${userId}`, mom_id: `mom-${userId}`, text: 'Launch on the pier' }],
    },
  });
}

const textOf = (page) => page.evaluate(() => document.querySelector('[data-screen="Reports"]')?.innerText ?? '');

describe('reports page', () => {
  const session = useApp({ backend: true });

  test('shows the four reports of a seeded project and exports one to Downloads', async () => {
    const { page } = session.app;
    const user = await createUser(session.backend);
    await seedProject(session.backend, user.id);
    await signInWithPassword(page, user);
    await openScreen(page, '/reports', '[data-screen="Reports"] [role="tab"]');

    const expectations = [
      ['Owner Productivity', ['Rosa', 'Ken']],
      ['Project Health', ['Harbour Launch', 'Average Health Score']],
      ['Risk Analysis', ['Supplier may slip', 'Total Risks']],
      ['Audit & Governance', ['Weekly sync', 'Launch on the pier', 'Book the venue']],
    ];
    for (const [tab, expected] of expectations) {
      const [handle] = await page.$$(`xpath/.//button[@role="tab" and normalize-space()="${tab}"]`);
      assert.ok(handle, `the tab ${tab}`);
      await handle.click();
      await page.waitForFunction((t) => document.querySelector('[data-screen="Reports"] h2')?.textContent === t, { timeout: 10000 }, tab);
      const text = await textOf(page);
      for (const word of expected) assert.ok(text.includes(word), `${tab} shows ${word}`);
    }

    // Export the open report (Audit & Governance) as CSV.
    const [exportButton] = await page.$$('xpath/.//button[normalize-space()="Export"]');
    await exportButton.click();
    const [csv] = await page.waitForSelector('[role="menuitem"]').then(() =>
      page.$$('xpath/.//*[@role="menuitem" and normalize-space()="Export as CSV"]'),
    );
    await csv.click();
    await page.waitForFunction(() => document.body.innerText.includes('Report exported'), { timeout: 15000 });
    const downloads = join(session.dirs.home, 'Downloads');
    assert.ok(existsSync(downloads), 'a Downloads folder was made');
    const files = readdirSync(downloads).filter((f) => f.startsWith('audit-governance-all-projects-'));
    assert.equal(files.length, 1, `one export in ${readdirSync(downloads)}`);
    const content = readFileSync(join(downloads, files[0]), 'utf8');
    // Every cell goes through the exports' CSV encoder, which quotes each one.
    assert.match(content, /^"Summary"\n"Metric","Value"\n"Project","All projects"\n/);
    assert.ok(content.includes('Book the venue'));
  });
});
