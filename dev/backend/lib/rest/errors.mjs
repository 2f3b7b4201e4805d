// @ts-check
// Database errors as the REST route answers them: the HTTP status PostgREST
// gives each SQLSTATE class and the {code, details, hint, message} body the
// client library turns into its error object.

/** @param {string} code @param {boolean} anonymous */
export function statusOfSqlState(code, anonymous) {
  if (code === '42501') return anonymous ? 401 : 403;
  if (code === '23503' || code === '23505') return 409;
  if (code === '23502' || code === '23514' || code === '22P02' || code === '22007' || code === '22008') return 400;
  if (code === 'P0001') return 400;
  if (code === 'P0002') return 404;
  if (code === '42883' || code === '42P01') return 404;
  if (code === '40001') return 409;
  const cls = code.slice(0, 2);
  if (cls === '08' || cls === '53') return 503;
  if (cls === '22' || cls === '23') return 400;
  if (cls === '42') return 400;
  if (cls === '28') return 403;
  return 500;
}

/** @param {any} err */
export function bodyOfDbError(err) {
  return { code: String(err?.code ?? 'XX000'), details: err?.detail ?? null, hint: err?.hint ?? null, message: String(err?.message ?? err) };
}
