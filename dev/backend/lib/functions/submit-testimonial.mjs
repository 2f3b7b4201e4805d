// @ts-check
// "submit-testimonial": {content, displayName, role, rating, allowPublish} → {success, id}.
import { answer, failure } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function submitTestimonial(ctx) {
  const { content, displayName, role, rating, allowPublish } = ctx.input ?? {};
  if (typeof content !== 'string' || !content.trim()) return failure(400, 'content is required');
  if (rating !== undefined && !(Number.isInteger(rating) && rating >= 1 && rating <= 5)) return failure(400, 'rating must be 1 to 5');
  const r = await ctx.db.asService((tx) => tx.query(`insert into public.testimonials (user_id, content, display_name, role, rating, allow_publish)
    values ($1, $2, $3, $4, $5, $6) returning id`, [ctx.caller.userId, content, displayName ?? null, role ?? null, rating ?? null, allowPublish === true]));
  return answer(200, { success: true, id: /** @type {any} */ (r.rows[0]).id });
}
