// @ts-check
// "translate-content": {parent_type, parent_id, target_language,
// source_language} → the new content_variants row (variant_type 'translated').
// Canned: the text prefixed with the target language.
import { answer, failure } from './support.mjs';
import { parentText, sha256 } from './variants.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function translateContent(ctx) {
  const { parent_type: parentType, parent_id: parentId, target_language: target, source_language: source } = ctx.input ?? {};
  if (typeof target !== 'string' || !/^[a-z]{2}(-[A-Za-z]{2})?$/.test(target)) return failure(400, 'target_language must be a language code');
  const text = await parentText(ctx, parentType, parentId);
  if (text === null) return failure(404, 'Content not found');
  const r = await ctx.db.asService((tx) => tx.query(`insert into public.content_variants (parent_type, parent_id, variant_type, source_language,
      target_language, content, processing_state, source_hash, created_by) values ($1, $2, 'translated', $3, $4, $5, 'completed', $6, $7) returning *`,
  [parentType, parentId, source ?? null, target, `[${target}] ${text}`, sha256(text), ctx.caller.userId]));
  return answer(200, r.rows[0]);
}
