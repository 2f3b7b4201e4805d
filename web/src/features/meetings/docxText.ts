// The raw text of a Word (.docx) file: a .docx is a zip archive whose
// "word/document.xml" holds the body. The zip is read here; a deflated entry
// is inflated by the web view's own DecompressionStream, wrapped as gzip with
// the CRC and size the archive records (raw deflate is not offered by the
// engine the page runs on). Paragraphs become lines, tabs and breaks kept.

export class DocxError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'DocxError';
  }
}

const NOT_DOCX = 'This file is not a Word document (.docx)';
const END_OF_DIRECTORY = 0x06054b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const BODY = 'word/document.xml';

interface Entry {
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

function findBody(bytes: Uint8Array): Entry {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 0xffff); i--) {
    if (view.getUint32(i, true) === END_OF_DIRECTORY) {
      end = i;
      break;
    }
  }
  if (end < 0) throw new DocxError(NOT_DOCX);
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const names = new TextDecoder();
  for (let n = 0; n < count; n++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== DIRECTORY_ENTRY) throw new DocxError(NOT_DOCX);
    const nameLength = view.getUint16(at + 28, true);
    const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    if (name === BODY) {
      const entry = {
        method: view.getUint16(at + 10, true),
        crc: view.getUint32(at + 16, true),
        compressedSize: view.getUint32(at + 20, true),
        size: view.getUint32(at + 24, true),
        localOffset: view.getUint32(at + 42, true),
      };
      if (entry.compressedSize === 0xffffffff || entry.localOffset === 0xffffffff)
        throw new DocxError('This Word document is too large to read');
      return entry;
    }
    at += 46 + skip;
  }
  throw new DocxError(`${NOT_DOCX}: it has no document body`);
}

async function inflate(data: Uint8Array, crc: number, size: number): Promise<Uint8Array> {
  const gzip = new Uint8Array(10 + data.length + 8);
  gzip.set([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff]);
  gzip.set(data, 10);
  const trailer = new DataView(gzip.buffer, 10 + data.length);
  trailer.setUint32(0, crc, true);
  trailer.setUint32(4, size >>> 0, true);
  const stream = new Blob([gzip]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function bodyXml(bytes: Uint8Array): Promise<string> {
  const entry = findBody(bytes);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = entry.localOffset;
  if (at + 30 > bytes.length || view.getUint32(at, true) !== LOCAL_HEADER) throw new DocxError(NOT_DOCX);
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const data = bytes.subarray(start, start + entry.compressedSize);
  if (data.length !== entry.compressedSize) throw new DocxError(NOT_DOCX);
  if (entry.method === 0) return new TextDecoder().decode(data);
  if (entry.method !== 8) throw new DocxError('This Word document uses a compression the page cannot read');
  return new TextDecoder().decode(await inflate(data, entry.crc, entry.size));
}

const ENTITIES: Record<string, string> = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
function decodeEntities(text: string): string {
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name: string) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name] ?? whole;
  });
}

/** The text of the document's XML body: one line per paragraph. */
export function documentXmlText(xml: string): string {
  const lines: string[] = [];
  for (const paragraph of xml.match(/<w:p[\s>][\s\S]*?<\/w:p>|<w:p\/>/g) ?? []) {
    let line = '';
    for (const [tag] of paragraph.matchAll(/<w:t(?:\s[^>]*)?>[\s\S]*?<\/w:t>|<w:tab\/>|<w:(?:br|cr)(?:\s[^>]*)?\/>/g)) {
      if (tag.startsWith('<w:tab')) line += '\t';
      else if (tag.startsWith('<w:br') || tag.startsWith('<w:cr')) line += '\n';
      else line += decodeEntities(tag.replace(/^<w:t(?:\s[^>]*)?>|<\/w:t>$/g, ''));
    }
    lines.push(line);
  }
  return lines.join('\n').trim();
}

export async function extractDocxText(bytes: Uint8Array): Promise<string> {
  try {
    return documentXmlText(await bodyXml(bytes));
  } catch (e) {
    if (e instanceof DocxError) throw e;
    throw new DocxError('Failed to parse DOCX file');
  }
}
