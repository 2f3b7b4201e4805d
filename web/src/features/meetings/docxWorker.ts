// Background worker that reduces a .docx to its raw text, off the page's thread.
import { extractDocxText } from './docxText';

self.onmessage = (event: MessageEvent<ArrayBuffer>) => {
  extractDocxText(new Uint8Array(event.data)).then(
    (text) => self.postMessage({ text }),
    (e: unknown) => self.postMessage({ error: e instanceof Error ? e.message : 'Failed to parse DOCX file' }),
  );
};
