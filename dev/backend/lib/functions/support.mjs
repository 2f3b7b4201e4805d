// @ts-check
// What the edge functions share: their answers, reading the JSON body, and
// ownership checks made as the caller (so the row-level policies decide, and a
// row naming another user's object or meeting gets nowhere).

/** @typedef {import('../db.mjs').Database} Database */
/** @typedef {import('../db.mjs').Caller} Caller */
/**
 * @typedef {{ db: Database, caller: Caller & { userId: string }, body: Buffer, headers: import('node:http').IncomingHttpHeaders,
 *             objectsDir: string, nowMs: () => number, input: any }} FunctionContext
 * @typedef {{ status: number, headers?: Record<string, string>, body?: string }} Answer
 */

/** @param {number} status @param {unknown} value @returns {Answer} */
export function answer(status, value) {
  return { status, headers: { 'content-type': 'application/json; charset=utf-8' }, body: JSON.stringify(value) };
}
/** @param {number} status @param {string} error @param {string} [code] */
export const failure = (status, error, code) => answer(status, code ? { error, code } : { error });

/** @param {FunctionContext} ctx @param {string} meetingId */
export async function ownMeeting(ctx, meetingId) {
  if (typeof meetingId !== 'string' || !meetingId) return null;
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query('select * from public.meetings where id = $1', [meetingId]));
  return /** @type {any} */ (r.rows[0] ?? null);
}

/** @param {FunctionContext} ctx @param {string} projectId */
export async function ownProject(ctx, projectId) {
  if (typeof projectId !== 'string' || !projectId) return null;
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query('select * from public.projects where id = $1', [projectId]));
  return /** @type {any} */ (r.rows[0] ?? null);
}

/** @param {string} text */
export const wordsOf = (text) => String(text ?? '').split(/\s+/).filter(Boolean);

/** Sentences of a text, for canned minutes and answers. @param {string} text */
export const sentencesOf = (text) => String(text ?? '').split(/(?<=[.!?])\s+|\n+/).map((s) => s.trim()).filter(Boolean);
