// @ts-check
// "validate-upload": may this recording be uploaded? {fileSize | fileSizeMB (MiB), projectId}
// → {allowed: true} or {allowed: false, reason}; the project must be the
// caller's and the size within its max_upload_mb.
import { answer, failure, ownProject } from './support.mjs';

/** @param {import('./support.mjs').FunctionContext} ctx */
export default async function validateUpload(ctx) {
  const size = ctx.input?.fileSize ?? ctx.input?.fileSizeMB;
  if (typeof size !== 'number' || typeof ctx.input?.projectId !== 'string') {
    return failure(400, 'fileSize (number) and projectId (string) are required');
  }
  const project = await ownProject(ctx, ctx.input.projectId);
  if (!project) return answer(200, { allowed: false, reason: 'Project not found' });
  const limit = Number(project.max_upload_mb);
  if (size > limit) return answer(200, { allowed: false, reason: `File exceeds the upload limit of ${limit} MB`, maxFileSizeMB: limit });
  return answer(200, { allowed: true });
}
