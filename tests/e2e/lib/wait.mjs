// Waiting on signals instead of time: poll a condition until it holds.
export async function until(condition, what, { attempts = 1200, every = 25 } = {}) {
  for (let i = 0; i < attempts; i++) {
    const value = await condition();
    if (value) return value;
    await new Promise((r) => setTimeout(r, every));
  }
  throw new Error(`timed out waiting for ${what}`);
}
