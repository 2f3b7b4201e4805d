// @ts-check
// The parent texts content copies are made from: a transcript or the minutes' summary, read as the caller.
import { createHash } from 'node:crypto';

/** @param {import('./support.mjs').FunctionContext} ctx @param {string} parentType @param {string} parentId */
export async function parentText(ctx, parentType, parentId) {
  const sql = parentType === 'transcript' ? 'select content as text from public.transcripts where id = $1'
    : parentType === 'mom_summary' ? 'select summary as text from public.mom_documents where id = $1' : null;
  if (!sql) return null;
  const r = await ctx.db.as(ctx.caller, (tx) => tx.query(sql, [parentId ?? '']));
  const row = /** @type {any} */ (r.rows[0]);
  return row ? String(row.text ?? '') : null;
}

/** @param {string} text */
export const sha256 = (text) => createHash('sha256').update(text).digest('hex');
