// Moving to a screen inside the page right after sign-in, while the page's
// own post-sign-in steps may still move it to "/projects": the move is
// repeated until the path holds and the screen's element is there.
export async function openScreen(page, path, selector, attempts = 5) {
  for (let i = 0; i < attempts; i++) {
    await page.evaluate((p) => {
      if (location.pathname !== p) {
        history.pushState(null, '', p);
        dispatchEvent(new PopStateEvent('popstate'));
      }
    }, path);
    // Each wait stays under the connection's protocol time limit (20 s).
    const found = await page.waitForSelector(selector, { timeout: 4000 }).catch(() => null);
    if (found && (await page.evaluate(() => location.pathname)) === path) return found;
  }
  throw new Error(`${path} did not show ${selector}`);
}
