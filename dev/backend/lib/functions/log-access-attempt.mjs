// @ts-check
// "log-access-attempt": notes a refused page access (the answer is ignored).
import { answer } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function logAccessAttempt(ctx) {
  const b = ctx.input ?? {};
  const text = (/** @type {unknown} */ v) => (v == null ? null : String(v).slice(0, 500));
  await ctx.db.asService((tx) => tx.query(`insert into public.access_attempts (user_id, attempted_path, access_type, resource_type, resource_id,
    resource_owner_id, reason) values ($1, $2, $3, $4, $5, $6, $7)`, [ctx.caller.userId, text(b.attempted_path), text(b.access_type),
    text(b.resource_type), text(b.resource_id), text(b.resource_owner_id), text(b.reason)]));
  return answer(200, { success: true });
}
