// Edge functions under "/functions/v1/{name}". Only signed-in users may call
// them. "validate-upload" answers {"allowed": true} when the project is the
// caller's and the size (MiB, member "fileSize", or "fileSizeMB" as the page
// sends it) is within the project's limit, else {"allowed": false, "reason"}.
import { sendJson } from './http.mjs';

async function validateUpload({ db, auth, res, body }) {
  let req;
  try {
    req = JSON.parse(body.toString('utf8'));
  } catch {
    return sendJson(res, 400, { error: 'Invalid JSON body' });
  }
  const size = req?.fileSize ?? req?.fileSizeMB;
  if (typeof size !== 'number' || typeof req?.projectId !== 'string') {
    return sendJson(res, 400, { error: 'fileSize (number) and projectId (string) are required' });
  }
  const rows = await db.as(auth.role, auth.userId, (tx) =>
    tx.query('select max_upload_mb from public.projects where id = $1', [req.projectId]),
  );
  if (!rows.rows.length) return sendJson(res, 200, { allowed: false, reason: 'Project not found' });
  const limit = Number(rows.rows[0].max_upload_mb);
  if (size > limit) {
    return sendJson(res, 200, { allowed: false, reason: `File exceeds the upload limit of ${limit} MB`, maxFileSizeMB: limit });
  }
  return sendJson(res, 200, { allowed: true });
}

const FUNCTIONS = { 'validate-upload': validateUpload };

export async function handleFunction(ctx) {
  const fn = FUNCTIONS[ctx.name];
  if (!fn) return sendJson(ctx.res, 404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
  if (ctx.req.method !== 'POST') return sendJson(ctx.res, 405, { message: 'Method not allowed' });
  if (ctx.auth.role !== 'authenticated') return sendJson(ctx.res, 401, { code: 401, message: 'Invalid JWT' });
  return fn(ctx);
}
