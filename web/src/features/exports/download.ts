// The one way a file leaves the page. The desktop web view has no download
// handler, so there the bytes go to the core, which writes them into the
// Downloads folder under the first free name; elsewhere the browser saves it.
import { hasDesktopShell, saveDownload } from '../../bridge';
import { blobBytes } from '../../lib/blobBytes';

export const DESKTOP_SAVE_FAILED = 'Could not save the file to your Downloads folder.';

export interface DownloadDeps {
  isDesktop: () => boolean;
  save: (fileName: string, contents: readonly number[]) => Promise<string>;
}

const defaultDeps: DownloadDeps = { isDesktop: hasDesktopShell, save: saveDownload };

/** Saves the blob; answers the written path on the desktop, null in a browser. */
export async function downloadBlob(
  blob: Blob,
  fileName: string,
  deps: DownloadDeps = defaultDeps,
): Promise<string | null> {
  if (deps.isDesktop()) {
    const bytes = new Uint8Array(await blobBytes(blob));
    try {
      return await deps.save(fileName, Array.from(bytes));
    } catch (error) {
      console.error('[export] Desktop save failed:', error);
      const text = error instanceof Error ? error.message : error;
      throw new Error(typeof text === 'string' && text.trim() !== '' ? text : DESKTOP_SAVE_FAILED);
    }
  }
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
  return null;
}

export const downloadText = (text: string, fileName: string, deps?: DownloadDeps) =>
  downloadBlob(new Blob([text], { type: 'text/plain;charset=utf-8' }), fileName, deps);
export const downloadCSV = (text: string, fileName: string, deps?: DownloadDeps) =>
  downloadBlob(new Blob([text], { type: 'text/csv;charset=utf-8' }), fileName, deps);
export const downloadJSON = (value: unknown, fileName: string, deps?: DownloadDeps) =>
  downloadBlob(new Blob([JSON.stringify(value, null, 2)], { type: 'application/json;charset=utf-8' }), fileName, deps);
export const downloadWord = (document: Blob, fileName: string, deps?: DownloadDeps) =>
  downloadBlob(document, fileName, deps);
