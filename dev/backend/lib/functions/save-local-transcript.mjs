// @ts-check
// "save-local-transcript": stores a transcript made on this computer.
// {meetingId, content, segments [{text, start, end, speaker?}], durationSeconds,
// engine, locale} → {success: true, transcriptId}. Replaces an earlier
// transcript of the meeting, with its segments and speakers.
import { answer, failure, ownMeeting, wordsOf } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function saveLocalTranscript(ctx) {
  const { meetingId, content, segments = [], durationSeconds, engine, locale } = ctx.input ?? {};
  if (typeof content !== 'string' || !Array.isArray(segments)) return failure(400, 'meetingId, content and segments are required');
  if (!(await ownMeeting(ctx, meetingId))) return failure(404, 'Meeting not found');
  const id = await ctx.db.asService(async (tx) => {
    await tx.query('delete from public.transcripts where meeting_id = $1', [meetingId]);
    await tx.query('delete from public.meeting_speakers where meeting_id = $1', [meetingId]);
    const t = await tx.query(`insert into public.transcripts (meeting_id, content, has_segments, engine, locale)
      values ($1, $2, $3, $4, $5) returning id`, [meetingId, content, segments.length > 0, engine ?? null, locale ?? null]);
    const transcriptId = /** @type {any} */ (t.rows[0]).id;
    /** @type {Map<string, string>} */
    const speakers = new Map();
    for (const [i, s] of segments.entries()) {
      const label = String(s?.speaker ?? 'Speaker 1');
      if (!speakers.has(label)) {
        const sp = await tx.query(`insert into public.meeting_speakers (meeting_id, speaker_label, speaker_order) values ($1, $2, $3) returning id`,
          [meetingId, label, speakers.size]);
        speakers.set(label, /** @type {any} */ (sp.rows[0]).id);
      }
      const start = Number(s?.start ?? 0);
      const end = Number(s?.end ?? start);
      await tx.query(`insert into public.transcript_segments (transcript_id, meeting_speaker_id, segment_text, start_seconds, end_seconds, sequence_order, word_count)
        values ($1, $2, $3, $4, $5, $6, $7)`, [transcriptId, speakers.get(label), String(s?.text ?? ''), start, end, i, wordsOf(s?.text).length]);
      await tx.query(`update public.meeting_speakers set speaking_time_seconds = speaking_time_seconds + $2, turn_count = turn_count + 1 where id = $1`,
        [speakers.get(label), Math.max(0, end - start)]);
    }
    if (typeof durationSeconds === 'number') await tx.query('update public.meetings set duration_seconds = $2 where id = $1', [meetingId, durationSeconds]);
    return transcriptId;
  });
  return answer(200, { success: true, transcriptId: id });
}
