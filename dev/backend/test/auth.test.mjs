// The auth service through the real client library: sign-up with e-mail
// confirmation, password sign-in, the provider sign-in with PKCE (good and bad
// verifiers, the redirect allow-list), refresh rotation and reuse detection,
// sign-out scopes, second factors, the token's claims and expiry, and which
// failure statuses the pinned client treats as retryable.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { totpCode } from '../lib/auth/totp.mjs';
import { startStandIn, pageClient, tokenClient, PUBLISHABLE_KEY } from './support.mjs';

let srv;
before(async () => {
  srv = await startStandIn();
});
after(() => srv.close());
beforeEach(() => srv.control('POST', 'reset'));

const claimsOf = (jwt) => JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString());
const refreshRaw = (token) => fetch(`${srv.url}/auth/v1/token?grant_type=refresh_token`, {
  method: 'POST', headers: { apikey: PUBLISHABLE_KEY, 'content-type': 'application/json', 'x-supabase-api-version': '2024-01-01' },
  body: JSON.stringify({ refresh_token: token }),
}).then(async (r) => ({ status: r.status, body: await r.json() }));

async function signedUp(email = 'ann@x.test', password = 'Secret-pass1') {
  const c = pageClient(srv.url);
  const up = await c.auth.signUp({ email, password, options: { data: { full_name: 'Ann', marketing_opt_in: true } } });
  assert.equal(up.error, null);
  const [mail] = (await srv.control('GET', 'mail')).filter((m) => m.to === email);
  await fetch(mail.link, { redirect: 'manual' });
  return { email, password };
}

test('sign-up needs the mailed confirmation; then password sign-in gives a session with the page\'s claims', async () => {
  const c = pageClient(srv.url);
  const up = await c.auth.signUp({ email: 'ann@x.test', password: 'Secret-pass1', options: { data: { full_name: 'Ann' } } });
  assert.deepEqual([up.error, up.data.session, up.data.user.email], [null, null, 'ann@x.test']);
  assert.equal((await c.auth.signUp({ email: 'ann@x.test', password: 'Secret-pass1' })).error.code, 'user_already_exists');
  assert.equal((await c.auth.signUp({ email: 'bo@x.test', password: '123' })).error.code, 'weak_password');
  assert.equal((await c.auth.signInWithPassword({ email: 'ann@x.test', password: 'Secret-pass1' })).error.code, 'email_not_confirmed');
  assert.equal((await c.auth.resend({ type: 'signup', email: 'ann@x.test' })).error, null);
  const mails = await srv.control('GET', 'mail');
  assert.deepEqual(mails.map((m) => m.type), ['signup', 'signup']);
  const confirm = await fetch(mails[1].link, { redirect: 'manual' });
  assert.equal(confirm.status, 302);

  assert.equal((await c.auth.signInWithPassword({ email: 'ann@x.test', password: 'wrong-pass' })).error.code, 'invalid_credentials');
  const { data, error } = await c.auth.signInWithPassword({ email: 'ann@x.test', password: 'Secret-pass1' });
  assert.equal(error, null);
  const claims = claimsOf(data.session.access_token);
  assert.deepEqual([claims.sub, claims.role, claims.aal, claims.email, typeof claims.session_id], [data.user.id, 'authenticated', 'aal1', 'ann@x.test', 'string']);
  assert.ok(claims.exp > Date.now() / 1000);
  // sign-up made the profile and the role rows; the page reads them with this token
  const profile = await c.from('profiles').select('full_name, is_suspended').eq('id', data.user.id).single();
  assert.deepEqual(profile.data, { full_name: 'Ann', is_suspended: false });
  assert.deepEqual((await c.from('user_roles').select('role')).data, [{ role: 'user' }]);
  assert.equal((await c.auth.getUser()).data.user.email, 'ann@x.test');
  assert.equal((await c.auth.updateUser({ data: { full_name: 'Ann B' } })).data.user.user_metadata.full_name, 'Ann B');
});

/** Runs the provider sign-in up to the redirect the app receives. */
async function providerRedirect(client, redirectTo) {
  const { data, error } = await client.auth.signInWithOAuth({
    provider: 'google', options: { redirectTo, skipBrowserRedirect: true, queryParams: { prompt: 'select_account' } },
  });
  assert.equal(error, null);
  const url = new URL(data.url);
  assert.deepEqual([url.pathname, url.searchParams.get('code_challenge_method'), url.searchParams.get('prompt')], ['/auth/v1/authorize', 's256', 'select_account']);
  const toProvider = await fetch(data.url, { redirect: 'manual' });
  assert.equal(toProvider.status, 302);
  const page = new URL(toProvider.headers.get('location'));
  const html = await (await fetch(page)).text();
  assert.match(html, /action="\/auth\/v1\/callback"/);
  const back = await fetch(`${srv.url}/auth/v1/callback?state=${page.searchParams.get('state')}&email=${encodeURIComponent('gail@x.test')}`, { redirect: 'manual' });
  assert.equal(back.status, 302);
  return back.headers.get('location');
}

test('provider sign-in: PKCE code to the app\'s own address; a wrong verifier fails, a code works once', async () => {
  const app = pageClient(srv.url);
  const location = await providerRedirect(app, 'quorvel://auth?qz_state=abc123');
  const back = new URL(location);
  assert.deepEqual([back.protocol, back.host, back.searchParams.get('qz_state')], ['quorvel:', 'auth', 'abc123']);
  const code = back.searchParams.get('code');

  const other = pageClient(srv.url); // has no verifier of this sign-in
  await other.auth.signInWithOAuth({ provider: 'google', options: { redirectTo: 'quorvel://auth', skipBrowserRedirect: true } });
  const stolen = await other.auth.exchangeCodeForSession(code);
  assert.equal(stolen.error?.code, 'bad_code_verifier');

  const good = await app.auth.exchangeCodeForSession(code);
  assert.equal(good.error, null);
  assert.equal(good.data.session.user.email, 'gail@x.test');
  const again = pageClient(srv.url);
  await again.auth.signInWithOAuth({ provider: 'google', options: { redirectTo: 'quorvel://auth', skipBrowserRedirect: true } });
  assert.equal((await again.auth.exchangeCodeForSession(code)).error?.code, 'flow_state_not_found');
});

test('provider sign-in: an address off the allow-list gets the site address, never the code elsewhere', async () => {
  const location = await providerRedirect(pageClient(srv.url), 'https://evil.test/cb');
  assert.ok(location.startsWith('quorvel-app://localhost?code='), location);
  const unknown = await fetch(`${srv.url}/auth/v1/authorize?provider=myspace&code_challenge=x`, { redirect: 'manual' });
  assert.equal(unknown.status, 400);
});

test('recovery: the mailed link hands a code to the page, which signs in and sets a new password', async () => {
  const { email } = await signedUp();
  const c = pageClient(srv.url);
  assert.equal((await c.auth.resetPasswordForEmail(email, { redirectTo: 'quorvel-app://localhost/reset' })).error, null);
  assert.equal((await pageClient(srv.url).auth.resetPasswordForEmail('nobody@x.test')).error, null); // the same answer for no account
  const mail = (await srv.control('GET', 'mail')).find((m) => m.type === 'recovery');
  const back = new URL((await fetch(mail.link, { redirect: 'manual' })).headers.get('location'));
  assert.equal(`${back.protocol}//${back.host}${back.pathname}`, 'quorvel-app://localhost/reset');
  const session = await c.auth.exchangeCodeForSession(back.searchParams.get('code'));
  assert.equal(session.error, null);
  assert.equal((await c.auth.updateUser({ password: 'Brand-new-pass2' })).error, null);
  assert.equal((await pageClient(srv.url).auth.signInWithPassword({ email, password: 'Brand-new-pass2' })).error, null);
});

test('refresh rotates the token; presenting a spent one ends the session', async () => {
  const { email, password } = await signedUp();
  const c = pageClient(srv.url);
  const first = (await c.auth.signInWithPassword({ email, password })).data.session;
  const second = (await c.auth.refreshSession()).data.session;
  assert.notEqual(second.refresh_token, first.refresh_token);
  assert.equal(claimsOf(second.access_token).session_id, claimsOf(first.access_token).session_id);
  const reuse = await refreshRaw(first.refresh_token);
  assert.deepEqual([reuse.status, reuse.body.code], [400, 'refresh_token_already_used']);
  const after = await refreshRaw(second.refresh_token);
  assert.deepEqual([after.status, after.body.code], [400, 'refresh_token_not_found']);
  assert.equal((await refreshRaw('never-issued')).body.code, 'refresh_token_not_found');
});

test('sign-out scopes: others, local and global', async () => {
  const { email, password } = await signedUp();
  const signIn = async () => {
    const c = pageClient(srv.url);
    const s = (await c.auth.signInWithPassword({ email, password })).data.session;
    return { c, s };
  };
  const [s1, s2, s3] = [await signIn(), await signIn(), await signIn()];
  assert.equal((await s1.c.auth.signOut({ scope: 'others' })).error, null);
  assert.equal((await refreshRaw(s2.s.refresh_token)).status, 400);
  assert.equal((await refreshRaw(s3.s.refresh_token)).status, 400);
  const kept = await refreshRaw(s1.s.refresh_token);
  assert.equal(kept.status, 200);
  const [s4, s5] = [await signIn(), await signIn()];
  assert.equal((await s4.c.auth.signOut({ scope: 'local' })).error, null);
  assert.equal((await refreshRaw(s4.s.refresh_token)).status, 400);
  assert.equal((await refreshRaw(s5.s.refresh_token)).status, 200);
  const s6 = await signIn();
  assert.equal((await s6.c.auth.signOut()).error, null); // the default scope is global
  assert.equal((await refreshRaw(kept.body.refresh_token)).status, 400);
  // the user endpoint refuses a token whose session ended
  const u = await fetch(`${srv.url}/auth/v1/user`, { headers: { apikey: PUBLISHABLE_KEY, authorization: `Bearer ${s6.s.access_token}`, 'x-supabase-api-version': '2024-01-01' } });
  assert.deepEqual([u.status, (await u.json()).code], [403, 'session_not_found']);
});

test('second factor: enrol, verify with a code, the session reaches aal2', async () => {
  const { email, password } = await signedUp();
  const c = pageClient(srv.url);
  await c.auth.signInWithPassword({ email, password });
  const enrolled = await c.auth.mfa.enroll({ factorType: 'totp', friendlyName: 'phone' });
  assert.equal(enrolled.error, null);
  const secret = enrolled.data.totp.secret;
  const ch = await c.auth.mfa.challenge({ factorId: enrolled.data.id });
  const wrong = await c.auth.mfa.verify({ factorId: enrolled.data.id, challengeId: ch.data.id, code: '000000' === totpCode(secret, Date.now()) ? '111111' : '000000' });
  assert.equal(wrong.error?.code, 'mfa_verification_failed');
  const ok = await c.auth.mfa.verify({ factorId: enrolled.data.id, challengeId: ch.data.id, code: totpCode(secret, Date.now()) });
  assert.equal(ok.error, null);
  assert.equal(claimsOf(ok.data.access_token).aal, 'aal2');
  const level = await c.auth.mfa.getAuthenticatorAssuranceLevel();
  assert.deepEqual([level.data.currentLevel, level.data.nextLevel], ['aal2', 'aal2']);
  const factors = await c.auth.mfa.listFactors();
  assert.deepEqual(factors.data.totp.map((f) => f.status), ['verified']);
});

test('an access token stops working at its expiry; a forged one never works', async () => {
  const { email, password } = await signedUp();
  const c = pageClient(srv.url);
  const s = (await c.auth.signInWithPassword({ email, password })).data.session;
  const user = tokenClient(srv.url, s.access_token);
  assert.equal((await user.from('meetings').select('id')).status, 200);
  const [h, body] = s.access_token.split('.');
  const forgedBody = Buffer.from(JSON.stringify({ ...claimsOf(s.access_token), sub: 'someone-else' })).toString('base64url');
  const forged = await tokenClient(srv.url, `${h}.${forgedBody}.${s.access_token.split('.')[2]}`).from('meetings').select('id');
  assert.deepEqual([forged.status, forged.error.code], [401, 'PGRST301']);
  assert.ok(body);
  await srv.control('POST', 'clock', { advanceSeconds: 3601 });
  const expired = await user.from('meetings').select('id');
  assert.deepEqual([expired.status, expired.error.code], [401, 'PGRST303']);
});

test('the pinned client: which refresh failures keep the session (retryable) and which end it', async () => {
  const { email, password } = await signedUp();
  const cases = [
    [500, 'AuthRetryableFetchError'], [502, 'AuthRetryableFetchError'], [503, 'AuthRetryableFetchError'],
    [504, 'AuthRetryableFetchError'], [520, 'AuthRetryableFetchError'], [530, 'AuthRetryableFetchError'],
    [429, 'AuthApiError'], [403, 'AuthApiError'], [400, 'AuthApiError'],
  ];
  // A retryable failure is tried again (here the second try succeeds): the
  // session survives. Any other failure is handed to the caller at once.
  for (const [status, name] of cases) {
    const c = pageClient(srv.url);
    await c.auth.signInWithPassword({ email, password });
    await srv.control('DELETE', 'log');
    await srv.control('POST', 'fault', { method: 'POST', path: '/auth/v1/token', status, body: { code: 'over_request_rate_limit', message: 'x' }, headers: { 'content-type': 'application/json' } });
    const r = await c.auth.refreshSession((await c.auth.getSession()).data.session);
    const tries = (await srv.control('GET', 'log')).filter((e) => e.target.startsWith('/auth/v1/token')).length;
    if (name === 'AuthRetryableFetchError') assert.deepEqual([r.error, tries, Boolean(r.data.session)], [null, 2, true], `status ${status}`);
    else assert.deepEqual([r.error?.name, tries], [name, 1], `status ${status}: ${r.error?.message} ${JSON.stringify((await srv.control('GET', 'log')).map((e) => e.target))}`);
  }
  const c = pageClient(srv.url);
  await c.auth.signInWithPassword({ email, password });
  // REST reads the client retries itself (GET on 503 and 520), writes it does not
  await srv.control('DELETE', 'log');
  await srv.control('POST', 'fault', { method: 'GET', path: '/rest/v1/meetings', status: 503, body: '{}', count: 1 });
  assert.equal((await c.from('meetings').select('id')).status, 200);
  await srv.control('POST', 'fault', { method: 'POST', path: '/rest/v1/meetings', status: 503, body: '{"message":"busy"}', count: 1 });
  assert.equal((await c.from('meetings').insert({ title: 'x' })).status, 503);
});

test('a page finishing a mailed link itself: the token as token_hash gives a session once, of the link\'s type only', async () => {
  const c = pageClient(srv.url);
  assert.equal((await c.auth.signUp({ email: 'cy@x.test', password: 'Secret-pass1' })).error, null);
  const [signup] = await srv.control('GET', 'mail');
  assert.equal((await c.auth.verifyOtp({ token_hash: signup.token, type: 'recovery' })).error.code, 'otp_expired');
  const confirmed = await c.auth.verifyOtp({ token_hash: signup.token, type: 'email' });
  assert.equal(confirmed.error, null);
  assert.deepEqual([confirmed.data.user.email, typeof confirmed.data.user.email_confirmed_at], ['cy@x.test', 'string']);
  assert.equal(claimsOf(confirmed.data.session.access_token).sub, confirmed.data.user.id);
  assert.equal((await pageClient(srv.url).auth.verifyOtp({ token_hash: signup.token, type: 'email' })).error.code, 'otp_expired');

  assert.equal((await c.auth.resetPasswordForEmail('cy@x.test')).error, null);
  const recovery = (await srv.control('GET', 'mail')).find((m) => m.type === 'recovery');
  const r = pageClient(srv.url);
  assert.equal((await r.auth.verifyOtp({ token_hash: recovery.token, type: 'recovery' })).error, null);
  assert.equal((await r.auth.updateUser({ password: 'Brand-new-pass2' })).error, null);
  assert.equal((await pageClient(srv.url).auth.signInWithPassword({ email: 'cy@x.test', password: 'Brand-new-pass2' })).error, null);
});
