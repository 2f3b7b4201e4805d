// Signing in for end-to-end tests: a confirmed user made at the backend
// stand-in (through its seed route), and a password sign-in through the
// "/auth" screen's form that waits until the projects screen is reached.
import { randomBytes, randomUUID } from 'node:crypto';

/**
 * Creates a confirmed user at the stand-in; answers {id, email, password}.
 * `backend` is the stand-in of useApp({backend: true}) or startBackend().
 */
export async function createUser(backend, { email, password, fullName = 'E2E User' } = {}) {
  const id = randomUUID();
  const user = {
    id,
    email: email ?? `e2e-${id.slice(0, 8)}@quorvel.local`,
    password: password ?? `E2e-${randomBytes(6).toString('base64url')}1!`,
  };
  await backend.control('POST', 'seed', {
    users: [{ id, email: user.email, password: user.password, raw_user_meta_data: { full_name: fullName } }],
  });
  return user;
}

/** Shows the "/auth" screen (navigating there inside the page when elsewhere). */
export async function openSignIn(page) {
  const onAuth = await page.evaluate(() => location.pathname === '/auth');
  if (!onAuth) {
    await page.evaluate(() => {
      history.pushState(null, '', '/auth');
      dispatchEvent(new PopStateEvent('popstate'));
    });
  }
  await page.waitForSelector('form[aria-label="Login"]', { timeout: 30000 });
}

/** Fills the Login form and waits until the page has reached "/projects". */
export async function signInWithPassword(page, { email, password }) {
  await openSignIn(page);
  await page.type('form[aria-label="Login"] input[type="email"]', email);
  await page.type('form[aria-label="Login"] input[type="password"]', password);
  await page.click('form[aria-label="Login"] button[type="submit"]');
  await page.waitForFunction(() => location.pathname === '/projects', { timeout: 30000 });
}

/** The stand-in's request log (method, path, status and the headers it records). */
export async function requestLog(backend) {
  const res = await fetch(`${backend.url}/__control/log`);
  return res.json();
}
