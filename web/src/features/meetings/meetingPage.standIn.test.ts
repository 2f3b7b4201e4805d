// @vitest-environment node
// The meeting page's backend calls against one real stand-in: the summary's
// copies (the copy functions, the active-copy procedures, the pending guard
// read from the table, edits and deletes), the audio recap (its function, its
// stored file, the answer when one is already being made), attendees and
// agenda saved as lists, discussion topics, the meeting's change history, and
// the page's embedded reads of minutes with items and transcript with segments.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  createBackendClient,
  deactivateVariant,
  deleteItem,
  deleteVariant,
  getMinutes,
  getMinutesWithItems,
  getTranscriptWithSegments,
  hasPendingVariant,
  insertItem,
  invokeEdgeFunction,
  listMeetingHistory,
  listSummaryVariants,
  markMeetingAudioUploading,
  refineContent,
  setActiveVariant,
  signedMeetingFileUrl,
  translateContent,
  updateItems,
  updateMeeting,
  updateMinutes,
  updateVariantContent,
} from '../../backend';
import { signedInDemoClient, startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { recapFailureToast, requestAudioRecap } from './audioRecap';
import { listUpdate } from './minutesLists';
import { CopyRefused, createCopyRunner, type CopyParent } from './summaryCopies';
import { sha256Hex, staleVariantNotice } from './variants';

const SUMMARY = 'We agreed to **ship** in June.';
const parent: CopyParent = { type: 'mom_summary', id: 'mom-1' };
let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  await standIn.control('POST', 'seed', {
    rows: {
      mom_documents: [{ id: 'mom-1', meeting_id: 'demo-meeting', summary: SUMMARY }],
      decisions: [{ id: 'dec-1', mom_id: 'mom-1', text: 'Ship in June' }],
    },
  });
  db = await signedInDemoClient(standIn);
}, 120_000);

afterAll(async () => {
  await standIn?.close();
}, 60_000);

describe('summary copies over the stand-in', () => {
  it('translates, refines the translation, switches the active copy, edits and deletes', async () => {
    const userId = (await db.auth.getUser()).data.user!.id;
    const runner = createCopyRunner({
      translate: (p, target, source) => translateContent(p, target, source, db),
      refine: (p, tone, variantId) => refineContent(p, tone, variantId, db),
      hasPending: (p, kind) => hasPendingVariant(p, kind, db),
      setActive: (id) => setActiveVariant(id, userId, db),
      deactivate: (id) => deactivateVariant(id, userId, db),
    });

    expect(await runner.apply(parent, { language: 'de', refine: true, tone: 'formal' }, null)).toBe('applied');
    let copies = await listSummaryVariants('mom-1', db);
    expect(copies.map((c) => [c.variant_type, c.content, c.is_active])).toEqual([
      ['translated', `[de] ${SUMMARY}`, false],
      ['refined', `(formal) [de] ${SUMMARY}`, true],
    ]);
    expect(copies[0]!.source_hash).toBe(await sha256Hex(SUMMARY));
    expect(await staleVariantNotice(copies[0]!, SUMMARY)).toBeNull();

    const refined = copies[1]!;
    expect(await runner.apply(parent, { language: 'auto', refine: false, tone: 'neutral' }, refined.id)).toBe(
      'reverted',
    );
    copies = await listSummaryVariants('mom-1', db);
    expect(copies.some((c) => c.is_active)).toBe(false);

    await setActiveVariant(copies[0]!.id, userId, db);
    await updateVariantContent(copies[0]!.id, 'Wir liefern im Juni.', db);
    await deleteVariant(refined.id, db);
    copies = await listSummaryVariants('mom-1', db);
    expect(copies.map((c) => [c.content, c.is_active])).toEqual([['Wir liefern im Juni.', true]]);
    expect(await staleVariantNotice(copies[0]!, 'An edited summary.')).toMatch(/^The original was edited after this/);
  });

  it('refuses a second translation while the table holds a pending one, and the procedures refuse another user', async () => {
    const userId = (await db.auth.getUser()).data.user!.id;
    await standIn.control('POST', 'seed', {
      rows: {
        content_variants: [
          {
            id: 'pending-1',
            parent_type: 'mom_summary',
            parent_id: 'mom-1',
            variant_type: 'translated',
            target_language: 'fr',
            processing_state: 'pending',
            created_by: userId,
          },
        ],
      },
    });
    expect(await hasPendingVariant(parent, 'translated', db)).toBe(true);
    expect(await hasPendingVariant(parent, 'refined', db)).toBe(false);
    const runner = createCopyRunner({
      translate: (p, target, source) => translateContent(p, target, source, db),
      refine: (p, tone, variantId) => refineContent(p, tone, variantId, db),
      hasPending: (p, kind) => hasPendingVariant(p, kind, db),
      setActive: (id) => setActiveVariant(id, userId, db),
      deactivate: (id) => deactivateVariant(id, userId, db),
    });
    await expect(runner.apply(parent, { language: 'es', refine: false, tone: 'neutral' }, null)).rejects.toEqual(
      new CopyRefused('A translation is already in progress for this content.'),
    );
    await expect(setActiveVariant('pending-1', 'someone-else', db)).rejects.toMatchObject({ code: '42501' });
    await deleteVariant('pending-1', db);
  });
});

describe("the meeting page's reads over the stand-in", () => {
  it('reads the minutes with their items, and the latest transcript with its segments, each in its order', async () => {
    const made = (minute: number) => `2026-12-01T10:${String(minute).padStart(2, '0')}:00Z`;
    await standIn.control('POST', 'seed', {
      rows: {
        meetings: [{ id: 'meeting-3', user_id: 'demo-user', project_id: 'demo-project', title: 'Third' }],
        mom_documents: [{ id: 'mom-3', meeting_id: 'meeting-3', summary: 'S' }],
        decisions: [
          { id: 'd-late', mom_id: 'mom-3', text: 'Second', created_at: made(2), reviewed_in_meeting_id: 'meeting-3' },
          { id: 'd-early', mom_id: 'mom-3', text: 'First', created_at: made(1) },
        ],
        action_items: [{ id: 'a-1', mom_id: 'mom-3', task: 'Draft notes' }],
        discussion_topics: [
          { id: 't-b', mom_id: 'mom-3', topic: 'B' },
          { id: 't-a', mom_id: 'mom-3', topic: 'A' },
        ],
        transcripts: [
          { id: 'tx-old', meeting_id: 'meeting-3', content: 'old', created_at: made(1) },
          { id: 'tx-new', meeting_id: 'meeting-3', content: 'new', has_segments: true, created_at: made(5) },
        ],
        transcript_segments: [
          { id: 'sg-2', transcript_id: 'tx-new', segment_text: 'two', sequence_order: 2 },
          { id: 'sg-1', transcript_id: 'tx-new', segment_text: 'one', sequence_order: 1 },
          { id: 'sg-old', transcript_id: 'tx-old', segment_text: 'old', sequence_order: 0 },
        ],
      },
    });
    const { minutes, items } = await getMinutesWithItems('meeting-3', db);
    expect(minutes).toMatchObject({ id: 'mom-3', summary: 'S' });
    expect(items.decisions.map((d) => [d.id, d.reviewed_in_meeting_title])).toEqual([
      ['d-early', null],
      ['d-late', 'Third'],
    ]);
    expect(items.actionItems.map((a) => a.id)).toEqual(['a-1']);
    expect(items.risks).toEqual([]);
    expect(items.topics.map((t) => t.id)).toEqual(['t-a', 't-b']);

    const { transcript, segments } = await getTranscriptWithSegments('meeting-3', db);
    expect(transcript).toMatchObject({ id: 'tx-new', content: 'new', has_segments: true });
    expect(segments.map((g) => g.segment_text)).toEqual(['one', 'two']);

    expect(await getMinutesWithItems('no-such-meeting', db)).toEqual({
      minutes: null,
      items: { decisions: [], actionItems: [], risks: [], topics: [] },
    });
    expect(await getTranscriptWithSegments('no-such-meeting', db)).toEqual({ transcript: null, segments: [] });
  });
});

describe('audio recap over the stand-in', () => {
  it('makes the recap, stores its file for a signed address, and names a recap already being made', async () => {
    const invoke = (name: string, body: Record<string, unknown>) => invokeEdgeFunction(name, body, undefined, db);
    const recap = await requestAudioRecap('mom-1', invoke);
    expect(recap.script).toContain('We agreed');
    expect(recap.wordCount).toBeGreaterThan(0);
    expect(recap.audioPath).toMatch(/\/meeting-files\/recaps\/mom-1\.mp3$/);
    const url = await signedMeetingFileUrl(recap.audioPath!, db);
    const response = await fetch(url);
    expect(response.ok).toBe(true);
    expect((await response.arrayBuffer()).byteLength).toBeGreaterThan(0);

    await standIn.control('POST', 'seed', {
      rows: {
        meetings: [{ id: 'meeting-2', user_id: 'demo-user', project_id: 'demo-project', title: 'Second' }],
        mom_documents: [{ id: 'mom-2', meeting_id: 'meeting-2', recap_status: 'generating' }],
      },
    });
    const failure = await requestAudioRecap('mom-2', invoke).catch((e: unknown) => e);
    expect(recapFailureToast(failure)).toEqual({
      title: 'Generation in progress',
      description: 'An audio recap is already being generated.',
    });
  });
});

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
    let [topic] = (await getMinutesWithItems('demo-meeting', db)).items.topics;
    expect(topic).toMatchObject({ topic: 'Pricing', summary: null, outcome: 'open', participants: [] });
    await updateItems('discussion_topics', [topic!.id], { outcome: 'needs_followup' }, db);
    await updateItems('discussion_topics', [topic!.id], { summary: 'Two tiers' }, db);
    [topic] = (await getMinutesWithItems('demo-meeting', db)).items.topics;
    expect(topic).toMatchObject({ outcome: 'needs_followup', summary: 'Two tiers' });
    await expect(updateItems('discussion_topics', [topic!.id], { outcome: 'maybe' }, db)).rejects.toBeTruthy();
    await deleteItem('discussion_topics', topic!.id, db);
    expect((await getMinutesWithItems('demo-meeting', db)).items.topics).toEqual([]);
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

describe('a queued upload recorded on its meeting over the stand-in', () => {
  it('sets "uploading" with the key, but keeps a status a quick queue already wrote', async () => {
    const meeting = async () =>
      (await db.from('meetings').select('audio_url, sync_status').eq('id', 'demo-meeting').single()).data;
    await markMeetingAudioUploading('demo-meeting', 'u/demo-meeting.ogg', db);
    expect(await meeting()).toEqual({ audio_url: 'u/demo-meeting.ogg', sync_status: 'uploading' });
    for (const ended of ['synced', 'failed'] as const) {
      await updateMeeting('demo-meeting', { sync_status: ended }, db);
      await markMeetingAudioUploading('demo-meeting', `u/demo-meeting.${ended}.ogg`, db);
      expect(await meeting()).toEqual({ audio_url: `u/demo-meeting.${ended}.ogg`, sync_status: ended });
    }
  });
});
