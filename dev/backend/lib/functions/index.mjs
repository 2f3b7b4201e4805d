// @ts-check
// Edge functions under "/functions/v1/{name}", one module each. Only signed-in
// users may call them (the gateway answers 401 otherwise), except the public
// contact form, which signed-out visitors use too; a JSON body is parsed here,
// a multipart one is left to the function.
import deleteAccount from './delete-account.mjs';
import generateAudioRecap from './generate-audio-recap.mjs';
import generateMom from './generate-mom.mjs';
import generateProjectDraft from './generate-project-draft.mjs';
import generateStatusReport from './generate-status-report.mjs';
import humanizeContent from './humanize-content.mjs';
import logAccessAttempt from './log-access-attempt.mjs';
import projectChat from './project-chat.mjs';
import saveLocalTranscript from './save-local-transcript.mjs';
import setMarketingPreference from './set-marketing-preference.mjs';
import submitContactForm from './submit-contact-form.mjs';
import submitTestimonial from './submit-testimonial.mjs';
import syncProjectContext from './sync-project-context.mjs';
import transcribeAudio from './transcribe-audio.mjs';
import transcriptChat from './transcript-chat.mjs';
import translateContent from './translate-content.mjs';
import validateUpload from './validate-upload.mjs';
import { answer, failure } from './support.mjs';

/** @type {Record<string, (ctx: import('./support.mjs').FunctionContext) => Promise<import('./support.mjs').Answer>>} */
export const FUNCTIONS = {
  'validate-upload': validateUpload, 'transcribe-audio': transcribeAudio, 'save-local-transcript': saveLocalTranscript,
  'generate-mom': generateMom, 'transcript-chat': transcriptChat, 'project-chat': projectChat,
  'sync-project-context': syncProjectContext, 'generate-status-report': generateStatusReport,
  'generate-project-draft': generateProjectDraft, 'generate-audio-recap': generateAudioRecap,
  'translate-content': translateContent, 'humanize-content': humanizeContent, 'log-access-attempt': logAccessAttempt,
  'delete-account': deleteAccount, 'set-marketing-preference': setMarketingPreference,
  'submit-contact-form': submitContactForm, 'submit-testimonial': submitTestimonial,
};

/** Functions that answer signed-out callers too (their `caller.userId` is then null). */
const PUBLIC_FUNCTIONS = new Set(['submit-contact-form']);

/**
 * @param {Omit<import('./support.mjs').FunctionContext, 'input' | 'caller'> & { caller: import('../db.mjs').Caller, name: string, method: string }} ctx
 * @returns {Promise<import('./support.mjs').Answer>}
 */
export async function handleFunction(ctx) {
  const fn = FUNCTIONS[ctx.name];
  if (!fn) return answer(404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
  if (ctx.method !== 'POST') return answer(405, { message: 'Method not allowed' });
  const signedIn = ctx.caller.role === 'authenticated' && Boolean(ctx.caller.userId);
  if (!signedIn && !PUBLIC_FUNCTIONS.has(ctx.name)) return answer(401, { code: 401, message: 'Invalid JWT' });
  let input = null;
  if (!/^multipart\//i.test(String(ctx.headers['content-type'] ?? '')) && ctx.body.length) {
    try {
      input = JSON.parse(ctx.body.toString('utf8'));
    } catch {
      return failure(400, 'Invalid JSON body');
    }
  }
  const caller = /** @type {import('./support.mjs').FunctionContext['caller']} */ ({ ...ctx.caller, userId: signedIn ? ctx.caller.userId : null });
  return fn({ ...ctx, caller, input });
}
