// @ts-check
// Edge functions under "/functions/v1/{name}", one module each. Only signed-in
// users may call them (the gateway answers 401 otherwise); a JSON body is
// parsed here, a multipart one is left to the function.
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

/**
 * @param {Omit<import('./support.mjs').FunctionContext, 'input' | 'caller'> & { caller: import('../db.mjs').Caller, name: string, method: string }} ctx
 * @returns {Promise<import('./support.mjs').Answer>}
 */
export async function handleFunction(ctx) {
  const fn = FUNCTIONS[ctx.name];
  if (!fn) return answer(404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
  if (ctx.method !== 'POST') return answer(405, { message: 'Method not allowed' });
  if (ctx.caller.role !== 'authenticated' || !ctx.caller.userId) return answer(401, { code: 401, message: 'Invalid JWT' });
  let input = null;
  if (!/^multipart\//i.test(String(ctx.headers['content-type'] ?? '')) && ctx.body.length) {
    try {
      input = JSON.parse(ctx.body.toString('utf8'));
    } catch {
      return failure(400, 'Invalid JSON body');
    }
  }
  return fn({ ...ctx, caller: { ...ctx.caller, userId: ctx.caller.userId }, input });
}
