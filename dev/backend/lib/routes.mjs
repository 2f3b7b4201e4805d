// @ts-check
// The route table: which service answers which path prefix, and whether it
// needs the caller's credentials first.

/**
 * @typedef {'control' | 'files' | 'auth' | 'rest' | 'storage' | 'signed' | 'functions' | 'none'} Service
 * @param {string} method @param {string} pathname @param {URLSearchParams} query @returns {Service}
 */
export function routeOf(method, pathname, query) {
  if (pathname.startsWith('/__control/')) return 'control';
  if (pathname.startsWith('/__files/')) return 'files';
  if (pathname.startsWith('/auth/v1/')) return 'auth';
  if (pathname.startsWith('/rest/v1/')) return 'rest';
  if ((method === 'GET' || method === 'HEAD') && pathname.startsWith('/storage/v1/object/sign/') && query.has('token')) return 'signed';
  if (pathname.startsWith('/storage/v1/')) return 'storage';
  if (pathname.startsWith('/functions/v1/')) return 'functions';
  return 'none';
}
