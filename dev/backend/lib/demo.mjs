// @ts-check
// "--seed demo": a user a person can sign in with, a project and a meeting.
// The password is made fresh for each run and printed at start.
import { randomBytes } from 'node:crypto';

export const DEMO_EMAIL = 'demo@quorvel.local';

/** @param {import('./app.mjs').StandIn} s */
export async function seedDemo(s) {
  const password = `Demo-${randomBytes(6).toString('base64url')}1!`;
  const { hashPassword } = await import('./auth/service.mjs');
  await s.db.seed({
    users: [{ id: 'demo-user', email: DEMO_EMAIL, encrypted_password: hashPassword(password), email_confirmed_at: new Date().toISOString(),
      raw_user_meta_data: { full_name: 'Demo User' } }],
    projects: [{ id: 'demo-project', user_id: 'demo-user', name: 'Demo project', description: 'A project to try the app with' }],
    meetings: [{ id: 'demo-meeting', user_id: 'demo-user', project_id: 'demo-project', title: 'Kick-off', status: 'draft' }],
  });
  process.stdout.write(`demo user: ${DEMO_EMAIL} password: ${password}\n`);
}
