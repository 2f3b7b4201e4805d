// A picture of a rendered element (the project timeline) as PNG. Web fonts
// are never fetched for it: the window's policy forbids such requests, and the
// picture uses the fonts already on the page.
import { toBlob } from 'html-to-image';

export async function elementPngBlob(element: HTMLElement): Promise<Blob> {
  const blob = await toBlob(element, { skipFonts: true, pixelRatio: 2, backgroundColor: '#ffffff', cacheBust: false });
  if (!blob) throw new Error('Could not render the picture.');
  return blob;
}
