// @ts-check
// The stand-in identity provider's page: a small form that "signs in" with the
// address typed into it and sends the browser back to the auth service's
// callback, or denies. Tests follow its form by hand; a person can click it.

/** @param {string} s */
const escapeHtml = (s) => s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** @param {string} provider @param {URLSearchParams} query */
export function providerPage(provider, query) {
  const state = escapeHtml(query.get('state') ?? '');
  const name = escapeHtml(provider);
  const body = `<!doctype html><html><head><meta charset="utf-8"><title>Sign in with ${name} (stand-in)</title></head>
<body><h1>Sign in with ${name}</h1><p>This is the local stand-in of the provider.</p>
<form method="get" action="/auth/v1/callback">
<input type="hidden" name="state" value="${state}">
<label>Email <input name="email" type="email" value="demo@quorvel.local"></label>
<button type="submit">Continue</button></form>
<form method="get" action="/auth/v1/callback"><input type="hidden" name="state" value="${state}">
<input type="hidden" name="error" value="access_denied"><button type="submit">Cancel</button></form>
</body></html>`;
  return { status: 200, headers: { 'content-type': 'text/html; charset=utf-8' }, body };
}
