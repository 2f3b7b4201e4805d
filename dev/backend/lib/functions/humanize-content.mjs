// @ts-check
// "humanize-content": {variant_id, parent_type, parent_id, tone} → a refined
// copy (variant_type 'refined') of the parent or of the given copy.
import { answer, failure } from './support.mjs';
import { parentText, sha256 } from './variants.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function humanizeContent(ctx) {
  const { variant_id: variantId, parent_type: parentType, parent_id: parentId, tone = 'neutral' } = ctx.input ?? {};
  let text = await parentText(ctx, parentType, parentId);
  if (text === null) return failure(404, 'Content not found');
  if (variantId) {
    const v = await ctx.db.as(ctx.caller, (tx) => tx.query('select content from public.content_variants where id = $1', [variantId]));
    if (!v.rows.length) return failure(404, 'Variant not found');
    text = String(/** @type {any} */ (v.rows[0]).content ?? '');
  }
  const r = await ctx.db.asService((tx) => tx.query(`insert into public.content_variants (parent_type, parent_id, variant_type, content,
      processing_state, source_hash, created_by) values ($1, $2, 'refined', $3, 'completed', $4, $5) returning *`,
  [parentType, parentId, `(${String(tone)}) ${text}`, sha256(text), ctx.caller.userId]));
  return answer(200, r.rows[0]);
}
