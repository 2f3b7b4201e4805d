// @vitest-environment node
// The minutes' edits against the real stand-in: attendees and agenda saved
// as lists, discussion topics added, edited and deleted, and the change
// history of the meeting's items read back newest first.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  createBackendClient,
  deleteItem,
  getMinutes,
  insertItem,
  listMeetingHistory,
  listMinutesItems,
  updateItems,
  updateMinutes,
} from '../../backend';
import { startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { listUpdate } from './minutesLists';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';
let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  await standIn.control('POST', 'seed', {
    rows: {
      mom_documents: [{ id: 'mom-1', meeting_id: 'demo-meeting', summary: 'S' }],
      decisions: [{ id: 'dec-1', mom_id: 'mom-1', text: 'Ship in June' }],
    },
  });
  db = createBackendClient({ url: standIn.url, publishableKey: KEY, autoRefreshToken: false });
  const { error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  expect(error).toBeNull();
}, 120_000);

afterAll(async () => {
  await standIn?.close();
}, 60_000);

describe('minutes edits over the stand-in', () => {
  it('saves attendees and agenda as the lists the page reads back', async () => {
    for (const [list, text] of [
      ['attendees', 'Ana\n\nBo'],
      ['agenda', 'Budget\r\nHiring'],
    ] as const) {
      const update = listUpdate(list, text);
      if ('error' in update) throw new Error(update.error);
      await updateMinutes('mom-1', update.values, db);
    }
    expect(await getMinutes('demo-meeting', db)).toMatchObject({
      attendees: ['Ana', 'Bo'],
      agenda: ['Budget', 'Hiring'],
    });
  });

  it('adds, edits and deletes a discussion topic', async () => {
    await insertItem('discussion_topics', { mom_id: 'mom-1', topic: 'Pricing', summary: null, outcome: 'open' }, db);
    let [topic] = (await listMinutesItems('mom-1', db)).topics;
    expect(topic).toMatchObject({ topic: 'Pricing', summary: null, outcome: 'open', participants: [] });
    await updateItems('discussion_topics', [topic!.id], { outcome: 'needs_followup' }, db);
    await updateItems('discussion_topics', [topic!.id], { summary: 'Two tiers' }, db);
    [topic] = (await listMinutesItems('mom-1', db)).topics;
    expect(topic).toMatchObject({ outcome: 'needs_followup', summary: 'Two tiers' });
    await expect(updateItems('discussion_topics', [topic!.id], { outcome: 'maybe' }, db)).rejects.toBeTruthy();
    await deleteItem('discussion_topics', topic!.id, db);
    expect((await listMinutesItems('mom-1', db)).topics).toEqual([]);
  });

  it("lists the meeting's item changes newest first", async () => {
    await updateItems('decisions', ['dec-1'], { text: 'Ship in July' }, db);
    await updateItems('decisions', ['dec-1'], { owner: 'Ana' }, db);
    const history = await listMeetingHistory('demo-meeting', db);
    expect(history.map((h) => [h.item_type, h.field_name, h.old_value, h.new_value])).toEqual([
      ['decision', 'owner', null, 'Ana'],
      ['decision', 'text', 'Ship in June', 'Ship in July'],
    ]);
    expect(history[0]!.changed_by_email).toBe(standIn.email);
    expect(await listMeetingHistory('some-other-meeting', db)).toEqual([]);
  });
});
