// @ts-check
// "delete-account": removes the caller's account, everything it owns (by the
// schema's cascades) and the objects in the caller's own storage folder.
import { rm } from 'node:fs/promises';
import { objectFile } from '../storage/keys.mjs';
import { answer } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function deleteAccount(ctx) {
  const uid = ctx.caller.userId;
  const gone = await ctx.db.asService(async (tx) => {
    const objects = await tx.query(`delete from storage.objects where split_part(name, '/', 1) = $1 returning bucket_id, name`, [uid]);
    await tx.query('delete from auth.users where id = $1', [uid]);
    return /** @type {any[]} */ (objects.rows);
  });
  for (const o of gone) await rm(objectFile(ctx.objectsDir, o.bucket_id, o.name), { force: true });
  return answer(200, { success: true });
}
