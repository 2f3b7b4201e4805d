// @ts-check
// "submit-contact-form": {name, email, subject, message} → {success}. Public:
// signed-out visitors send the feedback form through it too, so an address is
// required without a signed-in caller, and each sender (the signed-in user, else
// the address) may send at most CONTACT_DAILY_LIMIT messages a day (429 after).
import { answer, failure } from './support.mjs';

export const CONTACT_DAILY_LIMIT = 5;

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function submitContactForm(ctx) {
  const { name, email, subject, message } = ctx.input ?? {};
  if (typeof message !== 'string' || !message.trim() || message.length > 5000) return failure(400, 'A message of at most 5000 characters is required');
  const address = typeof email === 'string' ? email.trim() : '';
  if (address && (address.length > 255 || !/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(address))) return failure(400, 'Invalid email address');
  const userId = ctx.caller.userId ?? null;
  if (!userId && !address) return failure(400, 'An email address is required');
  const now = new Date(ctx.nowMs()).toISOString();
  return ctx.db.asService(async (tx) => {
    const sent = await tx.query(
      `select count(*)::int as n from public.contact_messages
        where (case when $1::text is null then user_id is null and lower(email) = lower($2) else user_id = $1 end)
          and created_at > $3::timestamptz - interval '1 day'`,
      [userId, address, now],
    );
    if (/** @type {any} */ (sent.rows[0]).n >= CONTACT_DAILY_LIMIT) return failure(429, 'Too many messages', 'rate_limited');
    await tx.query('insert into public.contact_messages (user_id, name, email, subject, message, created_at) values ($1, $2, $3, $4, $5, $6)',
      [userId, name ?? null, address || null, subject ?? null, message, now]);
    return answer(200, { success: true });
  });
}
