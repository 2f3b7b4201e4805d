// The account page's dialogs in the real window: opening one from "/profile"
// by its button, filling its fields by their labels, and asking the stand-in
// directly whether a password signs in.
import { openScreen } from './navigate.mjs';

const STANDIN_KEY = 'sb_publishable_quorvel_local_standin_key_0001';

/** Opens "/profile" and the dialog behind the button named `button`; answers the dialog. */
export async function openAccountDialog(page, button) {
  const trigger = await openScreen(page, '/profile', `xpath/.//button[normalize-space()="${button}"]`);
  await trigger.click();
  return page.waitForSelector('[role="dialog"]');
}

/** Types into the dialog's field whose label reads exactly `label`. */
export async function fillField(dialog, label, text) {
  const input = await dialog.waitForSelector(`xpath/.//label[text()[normalize-space()="${label}"]]//input`);
  await input.type(text);
}

/** Waits for a toast (or any text) to show in the window. */
export async function waitForText(page, text) {
  await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: 30000 }, text);
}

/** The stand-in's answer to a password sign-in, straight from the test: its status and error code. */
export async function passwordSignIn(backend, email, password) {
  const res = await fetch(`${backend.url}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: STANDIN_KEY, 'content-type': 'application/json', 'x-supabase-api-version': '2024-01-01' },
    body: JSON.stringify({ email, password }),
  });
  const body = await res.json();
  return { status: res.status, code: body.code ?? null };
}

/** Every row of a stand-in table, as its control route answers them. */
export async function rowsOf(backend, table) {
  const res = await fetch(`${backend.url}/__control/rows/${table}`);
  if (!res.ok) throw new Error(`rows of ${table}: ${res.status}`);
  return res.json();
}
