// @ts-check
// "generate-mom": the minutes of a meeting from its transcript.
// {meetingId, transcript, audioUrl} → {success, momId, warnings}. Canned but
// derived from the transcript: its first sentences are the summary, sentences
// with "agreed"/"decided" become decisions, "will"/"review" action items,
// "risk"/"concern" risks. When the owner keeps no audio after processing, the
// meeting's recording is removed, but only an object in the caller's own
// folder: a stored address naming anyone else's object is left alone.
import { rm } from 'node:fs/promises';
import { audioObjectPath, objectFile } from '../storage/keys.mjs';
import { answer, failure, ownMeeting, sentencesOf } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function generateMom(ctx) {
  const { meetingId, transcript } = ctx.input ?? {};
  const meeting = await ownMeeting(ctx, meetingId);
  if (!meeting) return failure(404, 'Meeting not found');
  let text = typeof transcript === 'string' ? transcript : '';
  if (!text) {
    const t = await ctx.db.as(ctx.caller, (tx) => tx.query('select content from public.transcripts where meeting_id = $1 order by created_at desc limit 1', [meetingId]));
    text = /** @type {any} */ (t.rows[0])?.content ?? '';
  }
  if (!text.trim()) return failure(400, 'The meeting has no transcript');
  const sentences = sentencesOf(text);
  /** @type {string[]} */
  const warnings = [];
  const momId = await ctx.db.asService(async (tx) => {
    await tx.query(`update public.meetings set status = 'processing', processing_started_at = now() where id = $1`, [meetingId]);
    await tx.query('delete from public.mom_documents where meeting_id = $1', [meetingId]);
    const m = await tx.query(`insert into public.mom_documents (meeting_id, summary, attendees, agenda, summary_confidence, summary_confidence_percentage,
        decisions_confidence, action_items_confidence, risks_confidence) values ($1, $2, $3, $4, 'high', 90, 'medium', 'medium', 'low') returning id`,
    [meetingId, sentences.slice(0, 2).join(' '), JSON.stringify([...new Set(sentences.map((s) => /^([^:]{1,40}):/.exec(s)?.[1]).filter(Boolean))]),
      JSON.stringify(sentences.slice(0, 3).map((s, i) => `Item ${i + 1}: ${s.slice(0, 60)}`))]);
    const id = /** @type {any} */ (m.rows[0]).id;
    for (const s of sentences) {
      if (/\b(agreed|decided)\b/i.test(s)) await tx.query(`insert into public.decisions (mom_id, text, confidence) values ($1, $2, 'medium')`, [id, s]);
      if (/\b(will|review)\b/i.test(s)) await tx.query(`insert into public.action_items (mom_id, task, confidence) values ($1, $2, 'medium')`, [id, s]);
      if (/\b(risk|concern)\b/i.test(s)) await tx.query(`insert into public.risks (mom_id, description, confidence) values ($1, $2, 'low')`, [id, s]);
    }
    await tx.query(`insert into public.discussion_topics (mom_id, topic, summary, outcome) values ($1, $2, $3, 'resolved')`,
      [id, meeting.title || 'Discussion', sentences[0] ?? '']);
    await tx.query(`update public.meetings set status = 'draft', processing_started_at = null where id = $1`, [meetingId]);
    return id;
  });
  const retention = await ctx.db.as(ctx.caller, (tx) => tx.query('select audio_retention from public.profiles where id = $1', [ctx.caller.userId]));
  if (/** @type {any} */ (retention.rows[0])?.audio_retention === 'delete_after_processing' && meeting.audio_url) {
    const key = audioObjectPath(meeting.audio_url);
    // deleted as the caller: the storage policies admit only the caller's own folder
    const gone = key === null ? { rows: [] } : await ctx.db.as(ctx.caller, (tx) =>
      tx.query(`delete from storage.objects where bucket_id = 'meeting-files' and name = $1 returning name`, [key]));
    if (gone.rows.length && key !== null) {
      await rm(objectFile(ctx.objectsDir, 'meeting-files', key), { force: true });
      await ctx.db.asService((tx) => tx.query(`update public.meetings set audio_deleted_at = now(), audio_deleted_reason = 'delete_after_processing' where id = $1`, [meetingId]));
    } else warnings.push('The recording could not be removed');
  }
  return answer(200, { success: true, momId, warnings });
}
