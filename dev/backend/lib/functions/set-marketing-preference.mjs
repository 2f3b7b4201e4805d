// @ts-check
// "set-marketing-preference": {optIn} (or {marketing_opt_in}) → {success, marketing_opt_in}.
import { answer, failure } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function setMarketingPreference(ctx) {
  const value = ctx.input?.optIn ?? ctx.input?.marketing_opt_in;
  if (typeof value !== 'boolean') return failure(400, 'optIn (boolean) is required');
  await ctx.db.asService((tx) => tx.query('update public.profiles set marketing_opt_in = $2 where id = $1', [ctx.caller.userId, value]));
  return answer(200, { success: true, marketing_opt_in: value });
}
