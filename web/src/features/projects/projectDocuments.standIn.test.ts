// @vitest-environment node
// The overview's generated documents, the vocabulary and the chat against the
// real stand-in: a status report is made, kept in history and deleted; a
// draft is made with its cited meetings and deleted; the chat answers with
// source meetings; the glossary is saved cleaned; an item's edits show in
// its change history.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  createBackendClient,
  deleteProjectDraft,
  deleteStatusReport,
  generateProjectDraft,
  generateStatusReport,
  getProject,
  invokeEdgeFunction,
  listCitedMeetings,
  listItemHistory,
  listProjectDrafts,
  listStatusReports,
  updateItems,
  updateProject,
} from '../../backend';
import { startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { readProjectAnswer } from './projectChat';
import { addTerms } from './vocabulary';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';
const PROJECT = 'demo-project';
let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  db = createBackendClient({ url: standIn.url, publishableKey: KEY, autoRefreshToken: false });
  const { error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  expect(error).toBeNull();
  await standIn.control('POST', 'seed', {
    rows: {
      mom_documents: [{ id: 'mom-1', meeting_id: 'demo-meeting' }],
      action_items: [{ id: 'ai-1', mom_id: 'mom-1', task: 'Send memo', status: 'pending' }],
    },
  });
}, 120_000);

afterAll(async () => {
  await db?.auth.signOut().catch(() => {});
  await standIn?.close();
}, 60_000);

describe('project documents over the stand-in', () => {
  it('generates a 30-day status report, keeps it in history and deletes it', async () => {
    const report = await generateStatusReport(PROJECT, db);
    expect(report).toMatchObject({ historySaved: true, reportType: 'custom', reportTypeLabel: 'Custom' });
    expect(report.reportPeriod.days).toBe(30);
    const past = await listStatusReports(PROJECT, db);
    expect(past).toHaveLength(1);
    expect(past[0]?.report.projectName).toBe(report.projectName);
    await deleteStatusReport(past[0]!.id, db);
    expect(await listStatusReports(PROJECT, db)).toEqual([]);
  }, 60_000);

  it('generates a draft citing the project meetings, reads it back and deletes it', async () => {
    await generateProjectDraft(PROJECT, 'user_stories', db);
    const [draft, ...rest] = await listProjectDrafts(PROJECT, db);
    expect(rest).toEqual([]);
    expect(draft).toMatchObject({ draft_type: 'user_stories', meeting_ids: ['demo-meeting'] });
    expect(draft!.content.sections[0]?.items[0]?.citations).toEqual([{ meeting_id: 'demo-meeting' }]);
    const cited = await listCitedMeetings([...draft!.meeting_ids, 'deleted-meeting'], db);
    expect(cited.map((m) => m.id)).toEqual(['demo-meeting']);
    await deleteProjectDraft(draft!.id, db);
    expect(await listProjectDrafts(PROJECT, db)).toEqual([]);
  }, 60_000);

  it('answers a project question with its source meetings', async () => {
    const answer = readProjectAnswer(
      await invokeEdgeFunction(
        'project-chat',
        { projectId: PROJECT, question: 'What is open?', conversationHistory: [{ role: 'user', content: 'hi' }] },
        undefined,
        db,
      ),
    );
    expect(answer.content).not.toBe('');
    expect(answer.sources?.map((s) => s.meetingId)).toEqual(['demo-meeting']);
  }, 60_000);

  it('saves the vocabulary cleaned on the project', async () => {
    const change = addTerms([], 'Northwind, SLA\nsla, José Álvarez');
    await updateProject(PROJECT, { glossary: change.terms }, db);
    expect((await getProject(PROJECT, db))?.glossary).toEqual(['Northwind', 'SLA', 'José Álvarez']);
  }, 60_000);

  it("lists an item's changes newest first", async () => {
    await updateItems('action_items', ['ai-1'], { status: 'in_progress' }, db);
    await updateItems('action_items', ['ai-1'], { status: 'completed', owner: 'Ana' }, db);
    const history = await listItemHistory('ai-1', 'action_item', db);
    const status = history.filter((h) => h.field_name === 'status').map((h) => [h.old_value, h.new_value]);
    expect(status).toEqual([
      ['in_progress', 'completed'],
      ['pending', 'in_progress'],
    ]);
    expect(await listItemHistory('ai-1', 'risk', db)).toEqual([]);
  }, 60_000);
});
