// Reaching the audio import in the real window: the New Meeting form of a
// project page hosts its file chooser (recognised by its accept list). A
// build whose project page does not host it yet answers null, so a test file can
// say so instead of failing on another area's screen.
import { openScreen } from './navigate.mjs';

export const IMPORT_ACCEPT =
  'audio/wav,audio/mpeg,audio/mp4,audio/x-m4a,audio/aac,audio/webm,audio/ogg,audio/ogg;codecs=opus,audio/x-caf,' +
  '.wav,.mp3,.mp4,.m4a,.m4a,.aac,.webm,.ogg,.opus,.opus,.caf,video/mp4,video/quicktime,video/webm,.mov,.m4v';

async function clickByText(page, selector, text) {
  const [handle] = await page.$$(`xpath/.//${selector}[normalize-space()="${text}"]`);
  if (!handle) return false;
  await handle.click();
  return true;
}

/** Opens the project's New Meeting form in its upload mode; the file input, or null when no screen hosts it. */
export async function openImportChooser(page, projectId) {
  await openScreen(page, `/projects/${projectId}`, 'main').catch(() => {});
  const selector = `input[type="file"][accept="${IMPORT_ACCEPT}"]`;
  for (let i = 0; i < 100; i++) {
    const input = await page.$(selector);
    if (input) return input;
    (await clickByText(page, 'button', 'New Meeting')) || (await clickByText(page, '*', 'Upload Audio'));
    await page.waitForNetworkIdle({ idleTime: 100, timeout: 2000 }).catch(() => {});
  }
  return null;
}
