// @vitest-environment node
// Reading a transcript from a Word file: a real .docx written by the docx
// package, a stored (uncompressed) body, files that are no .docx, and the
// background worker's answers, failures and time limit.
import { Document, Packer, Paragraph, TextRun } from 'docx';
import { describe, expect, it, vi } from 'vitest';
import { documentXmlText, DocxError, extractDocxText } from './docxText';
import { readTranscriptFile, type DocxWorkerPort } from './readTranscriptFile';

async function wordFile(paragraphs: string[][]): Promise<Uint8Array> {
  const doc = new Document({
    sections: [{ children: paragraphs.map((runs) => new Paragraph({ children: runs.map((t) => new TextRun(t)) })) }],
  });
  return new Uint8Array(await Packer.toBuffer(doc));
}

/** A one-entry zip whose entry is stored, not deflated. */
function storedZip(name: string, body: string): Uint8Array {
  const enc = new TextEncoder();
  const n = enc.encode(name);
  const data = enc.encode(body);
  const local = new Uint8Array(30 + n.length + data.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint32(18, data.length, true);
  lv.setUint32(22, data.length, true);
  lv.setUint16(26, n.length, true);
  local.set(n, 30);
  local.set(data, 30 + n.length);
  const dir = new Uint8Array(46 + n.length);
  const dv = new DataView(dir.buffer);
  dv.setUint32(0, 0x02014b50, true);
  dv.setUint32(20, data.length, true);
  dv.setUint32(24, data.length, true);
  dv.setUint16(28, n.length, true);
  dir.set(n, 46);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, 1, true);
  ev.setUint16(10, 1, true);
  ev.setUint32(12, dir.length, true);
  ev.setUint32(16, local.length, true);
  const out = new Uint8Array(local.length + dir.length + end.length);
  out.set(local);
  out.set(dir, local.length);
  out.set(end, local.length + dir.length);
  return out;
}

describe('extractDocxText', () => {
  it('reads the paragraphs of a real Word document, entities and runs included', async () => {
    const bytes = await wordFile([['Ana: ', 'we ship & <test> "soon"'], ['Bo: agreed — ünïcode'], []]);
    expect(await extractDocxText(bytes)).toBe('Ana: we ship & <test> "soon"\nBo: agreed — ünïcode');
  });

  it('reads a stored body with tabs and breaks', async () => {
    const xml =
      '<w:document><w:body><w:p><w:pPr><w:tabs><w:tab w:val="left"/></w:tabs></w:pPr><w:r><w:t xml:space="preserve">A</w:t><w:tab/><w:t>B&#233;</w:t><w:br/><w:t>C</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>D</w:t></w:r></w:p></w:body></w:document>';
    expect(await extractDocxText(storedZip('word/document.xml', xml))).toBe('A\tBé\nC\n\nD');
  });

  it.each([
    ['plain text', new TextEncoder().encode('just text, no zip'), 'This file is not a Word document (.docx)'],
    [
      'a zip without a body',
      storedZip('notes.txt', 'hi'),
      'This file is not a Word document (.docx): it has no document body',
    ],
    [
      'a cut-off archive',
      storedZip('word/document.xml', '<w:p/>').subarray(10),
      'This file is not a Word document (.docx)',
    ],
  ])('refuses %s with a clear message', async (_name, bytes, message) => {
    await expect(extractDocxText(bytes)).rejects.toEqual(new DocxError(message));
  });

  it('keeps what a paragraph without text runs is: an empty line', () => {
    expect(documentXmlText('<w:p><w:r><w:t>x</w:t></w:r></w:p><w:p></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p>')).toBe(
      'x\n\ny',
    );
  });
});

function fakeWorker(reply: ((port: DocxWorkerPort, data: ArrayBuffer) => void) | null) {
  const port: DocxWorkerPort = {
    onmessage: null,
    onerror: null,
    terminate: vi.fn(),
    postMessage: (data) => reply?.(port, data),
  };
  return port;
}
const file = (bytes: Uint8Array, name: string) => Object.assign(new Blob([bytes.slice()]), { name });

describe('readTranscriptFile', () => {
  it('reads other files as text and a .docx (any case) through the worker', async () => {
    expect(await readTranscriptFile(file(new TextEncoder().encode('plain'), 'notes.md'))).toBe('plain');
    const worker = fakeWorker((port) => port.onmessage?.({ data: { text: 'from worker' } } as MessageEvent));
    expect(await readTranscriptFile(file(new Uint8Array(), 'Call.DOCX'), { startWorker: () => worker })).toBe(
      'from worker',
    );
    expect(worker.terminate).toHaveBeenCalled();
  });

  it("shows the worker's failure, and extracts on the page when the worker is silent past the limit", async () => {
    const failing = fakeWorker((port) => port.onmessage?.({ data: { error: 'bad zip' } } as MessageEvent));
    await expect(readTranscriptFile(file(new Uint8Array(), 'a.docx'), { startWorker: () => failing })).rejects.toThrow(
      'bad zip',
    );
    vi.useFakeTimers();
    try {
      const silent = fakeWorker(null);
      const bytes = await wordFile([['Read on the page']]);
      const reading = readTranscriptFile(file(bytes, 'a.docx'), { startWorker: () => silent, limitMs: 30_000 });
      await vi.advanceTimersByTimeAsync(30_000);
      vi.useRealTimers();
      expect(await reading).toBe('Read on the page');
      expect(silent.terminate).toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
