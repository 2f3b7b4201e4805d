// @ts-check
// "transcript-chat": a question about one meeting → {answer, confidence,
// citations}. Canned: the answer quotes the transcript segments sharing the
// most words with the question, cited as SEG-{n} markers.
import { answer, failure, ownMeeting, wordsOf } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function transcriptChat(ctx) {
  const { meetingId, question } = ctx.input ?? {};
  if (typeof question !== 'string' || !question.trim()) return failure(400, 'A question is required');
  if (!(await ownMeeting(ctx, meetingId))) return failure(404, 'Meeting not found');
  const t = await ctx.db.as(ctx.caller, (tx) => tx.query('select content from public.transcripts where meeting_id = $1 order by created_at desc limit 1', [meetingId]));
  const lines = String(/** @type {any} */ (t.rows[0])?.content ?? '').split('\n').filter(Boolean);
  if (!lines.length) return answer(200, { answer: 'This meeting has no transcript yet.', confidence: 'low', citations: [] });
  const asked = new Set(wordsOf(question.toLowerCase()));
  const scored = lines.map((text, i) => ({ n: i + 1, text, score: wordsOf(text.toLowerCase()).filter((w) => asked.has(w)).length }));
  const best = scored.sort((a, b) => b.score - a.score || a.n - b.n).slice(0, 2);
  return answer(200, {
    answer: best.map((s) => `${s.text} [SEG-${s.n}]`).join(' '),
    confidence: best[0].score > 0 ? 'high' : 'low',
    citations: best.map((s) => ({ segment: s.n, text: s.text })),
  });
}
