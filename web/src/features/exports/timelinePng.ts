// A picture of a rendered element (the project timeline) as PNG. Web fonts
// are never fetched for it: the window's policy forbids such requests, and the
// picture uses the fonts already on the page.
import { toBlob } from 'html-to-image';
import { blobBytes } from '../../lib/blobBytes';

export async function elementPngBlob(element: HTMLElement): Promise<Blob> {
  const blob = await toBlob(element, { skipFonts: true, pixelRatio: 2, backgroundColor: '#ffffff', cacheBust: false });
  if (!blob) throw new Error('Could not render the picture.');
  return blob;
}

/** The picture on one landscape A4 page, scaled to fit inside 10 mm margins. */
export async function elementPdfBlob(element: HTMLElement): Promise<Blob> {
  const png = await elementPngBlob(element);
  const { jsPDF } = await import('jspdf');
  const bytes = new Uint8Array(await blobBytes(png));
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' });
  const props = doc.getImageProperties(bytes);
  const maxW = doc.internal.pageSize.getWidth() - 20;
  const maxH = doc.internal.pageSize.getHeight() - 20;
  const scale = Math.min(maxW / props.width, maxH / props.height);
  doc.addImage(bytes, 'PNG', 10, 10, props.width * scale, props.height * scale);
  return doc.output('blob');
}
