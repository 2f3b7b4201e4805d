// @vitest-environment node
// The reports read through the real stand-in, whose answers stop at 1000
// rows: a user with more action items than that still gets every one in the
// reports, and another user's rows stay out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createBackendClient, fetchReportRows } from '../../backend';
import { startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { auditGovernance, ownerProductivity, projectHealth, riskAnalysis } from './model';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';
const ITEMS = 1203;
let standIn: StandIn;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  const actionItems = Array.from({ length: ITEMS }, (_, i) => ({
    id: `ai-${String(i).padStart(5, '0')}`,
    mom_id: 'mom-1',
    task: `Task ${i}`,
    owner: i % 3 === 0 ? 'Ana' : 'Bo',
    status: i < 600 ? 'completed' : 'pending',
  }));
  await standIn.control('POST', 'seed', {
    rows: {
      users: [{ id: 'other-user', email: 'other@quorvel.local' }],
      projects: [{ id: 'other-project', user_id: 'other-user', name: 'Not mine' }],
      meetings: [{ id: 'other-meeting', user_id: 'other-user', project_id: 'other-project', title: 'Theirs' }],
      mom_documents: [
        { id: 'mom-1', meeting_id: 'demo-meeting' },
        { id: 'mom-2', meeting_id: 'other-meeting' },
      ],
      action_items: [...actionItems, { id: 'theirs', mom_id: 'mom-2', task: 'Not mine', owner: 'Ana' }],
      risks: [
        { id: 'risk-1', mom_id: 'mom-1', description: 'Vendor slips', severity: 'critical' },
        { id: 'risk-2', mom_id: 'mom-2', description: 'Theirs', severity: 'critical' },
      ],
      decisions: [{ id: 'dec-1', mom_id: 'mom-1', text: 'Ship in June' }],
      item_history: [
        {
          id: 'h-1',
          item_id: 'ai-00000',
          item_type: 'action_item',
          meeting_id: 'demo-meeting',
          field_name: 'status',
          old_value: 'pending',
          new_value: 'completed',
        },
      ],
    },
  });
}, 120_000);

afterAll(async () => {
  await standIn?.close();
});

describe('reports over the stand-in', () => {
  it('reads every row past the backend cap and computes the four reports from them', async () => {
    const db = createBackendClient({ url: standIn.url, publishableKey: KEY, autoRefreshToken: false });
    const { data, error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
    expect(error).toBeNull();
    const rows = await fetchReportRows(data.user!.id, db);

    expect(rows.actionItems).toHaveLength(ITEMS);
    expect(new Set(rows.actionItems.map((i) => i.id)).size).toBe(ITEMS);
    expect(rows.actionItems[0]).toMatchObject({ meeting_id: 'demo-meeting', project_id: 'demo-project' });
    expect(rows.projects.map((p) => p.id)).toEqual(['demo-project']);
    expect(rows.meetings).toEqual([expect.objectContaining({ id: 'demo-meeting', hasMinutes: true })]);
    expect(rows.history.map((h) => h.item_id)).toEqual(['ai-00000']);

    const now = Date.now();
    const owners = ownerProductivity(rows, { range: { kind: 'all' } }, now);
    expect(owners.map((o) => [o.owner, o.assigned])).toEqual([
      ['Bo', 802],
      ['Ana', 401],
    ]);
    expect(owners.reduce((sum, o) => sum + o.completed, 0)).toBe(600);

    const health = projectHealth(rows, now).projects[0];
    // 600 of 1203 completed (49.9 %) and one open critical risk: 100 - 15.04 - 10.
    expect(health).toMatchObject({ actionItems: ITEMS, completed: 600, criticalRisks: 1, score: 75 });
    expect(riskAnalysis(rows, now).totals.all).toBe(1);
    expect(auditGovernance(rows, { projectId: null, range: { kind: 'all' } }, now).summary).toMatchObject({
      meetings: 1,
      actionItems: ITEMS,
      decisions: 1,
      changes: 1,
    });
  }, 60_000);
});
