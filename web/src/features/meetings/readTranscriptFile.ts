// A transcript file's text for the New Meeting form: a .docx (by name, any
// case) reduced to its raw text in a background worker, on the page itself
// when the worker cannot start or gives no answer within 30 s; any other file
// read as text.
import { extractDocxText } from './docxText';

export const DOCX_WORKER_LIMIT_MS = 30_000;

export interface DocxWorkerPort {
  postMessage: (data: ArrayBuffer) => void;
  terminate: () => void;
  onmessage: ((event: MessageEvent<{ text?: string; error?: string }>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

const startDocxWorker = (): DocxWorkerPort =>
  new Worker(new URL('./docxWorker.ts', import.meta.url), { type: 'module' }) as unknown as DocxWorkerPort;

/** The worker's answer: text, a failure message, or null when it must be done here instead. */
function inWorker(
  bytes: ArrayBuffer,
  start: () => DocxWorkerPort,
  limitMs: number,
): Promise<{ text: string } | { error: string } | null> {
  let worker: DocxWorkerPort;
  try {
    worker = start();
  } catch {
    return Promise.resolve(null);
  }
  return new Promise((resolve) => {
    const done = (result: { text: string } | { error: string } | null) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(result);
    };
    const timer = setTimeout(() => done(null), limitMs);
    worker.onmessage = (event) => {
      const { text, error } = event.data;
      done(typeof text === 'string' ? { text } : { error: error || 'Failed to parse DOCX file' });
    };
    worker.onerror = () => done(null);
    worker.postMessage(bytes.slice(0));
  });
}

export async function readTranscriptFile(
  file: Blob & { name: string },
  options: { startWorker?: () => DocxWorkerPort; limitMs?: number } = {},
): Promise<string> {
  if (!/\.docx$/i.test(file.name)) return file.text();
  const bytes = await file.arrayBuffer();
  const answer = await inWorker(bytes, options.startWorker ?? startDocxWorker, options.limitMs ?? DOCX_WORKER_LIMIT_MS);
  if (answer && 'text' in answer) return answer.text;
  if (answer) throw new Error(answer.error);
  return extractDocxText(new Uint8Array(bytes));
}
