// @ts-check
// "submit-contact-form": {name, email, subject, message} → {success}.
import { answer, failure } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function submitContactForm(ctx) {
  const { name, email, subject, message } = ctx.input ?? {};
  if (typeof message !== 'string' || !message.trim() || message.length > 5000) return failure(400, 'A message of at most 5000 characters is required');
  await ctx.db.asService((tx) => tx.query('insert into public.contact_messages (user_id, name, email, subject, message) values ($1, $2, $3, $4, $5)',
    [ctx.caller.userId, name ?? null, email ?? null, subject ?? null, message]));
  return answer(200, { success: true });
}
