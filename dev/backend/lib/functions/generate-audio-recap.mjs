// @ts-check
// "generate-audio-recap": {momId, targetMinutes} → {script, durationSeconds,
// wordCount, audioPath}. The script is the minutes' summary; the "audio" is a
// small stand-in file stored at {userId}/meeting-files/recaps/{momId}.mp3.
// 409 while a recap of the same minutes is being made.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { objectFile } from '../storage/keys.mjs';
import { answer, failure, wordsOf } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function generateAudioRecap(ctx) {
  const { momId, targetMinutes = 2 } = ctx.input ?? {};
  if (typeof targetMinutes !== 'number' || targetMinutes <= 0 || targetMinutes > 10) return failure(400, 'targetMinutes must be between 0 and 10');
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query('select id, summary, recap_status from public.mom_documents where id = $1', [momId ?? '']));
  const mom = /** @type {any} */ (r.rows[0]);
  if (!mom) return failure(404, 'Minutes not found');
  if (mom.recap_status === 'generating') return failure(409, 'A recap is already being generated');
  const script = `Here is your recap. ${mom.summary ?? 'No summary yet.'}`;
  const wordCount = wordsOf(script).length;
  const durationSeconds = Math.round((wordCount / 150) * 60);
  const audioPath = `${ctx.caller.userId}/meeting-files/recaps/${mom.id}.mp3`;
  const bytes = Buffer.from(`ID3 stand-in recap ${mom.id}`);
  await mkdir(path.join(ctx.objectsDir, 'meeting-files'), { recursive: true });
  await writeFile(objectFile(ctx.objectsDir, 'meeting-files', audioPath), bytes);
  await ctx.db.asService(async (tx) => {
    await tx.query(`insert into storage.objects (bucket_id, name, owner, size, mimetype) values ('meeting-files', $1, $2, $3, 'audio/mpeg')
      on conflict (bucket_id, name) do update set size = excluded.size, updated_at = now()`, [audioPath, ctx.caller.userId, bytes.length]);
    await tx.query(`update public.mom_documents set recap_script = $2, recap_audio_path = $3, recap_status = 'completed', recap_error = null,
      recap_duration_seconds = $4, recap_word_count = $5, recap_generated_at = now() where id = $1`, [mom.id, script, audioPath, durationSeconds, wordCount]);
  });
  return answer(200, { script, durationSeconds, wordCount, audioPath });
}
