// @ts-check
// Reads a multipart/form-data body (uploads from the client library, the
// audio form of the transcription function) into its parts.

/** @typedef {{ name: string, filename: string | null, contentType: string | null, data: Buffer }} Part */

/** @param {string | undefined} contentType @param {Buffer} body @returns {Part[] | null} null when the body is not multipart */
export function parseMultipart(contentType, body) {
  const m = /^multipart\/form-data;.*boundary=(?:"([^"]+)"|([^;]+))/i.exec(String(contentType ?? ''));
  if (!m) return null;
  const boundary = Buffer.from(`--${m[1] ?? m[2]}`);
  /** @type {Part[]} */
  const parts = [];
  let at = body.indexOf(boundary);
  while (at >= 0) {
    const start = at + boundary.length;
    if (body.subarray(start, start + 2).toString() === '--') break;
    const next = body.indexOf(boundary, start);
    if (next < 0) break;
    const chunk = body.subarray(start + 2, next - 2); // drop the CRLF after the boundary and before the next
    const split = chunk.indexOf('\r\n\r\n');
    if (split >= 0) {
      const head = chunk.subarray(0, split).toString('utf8');
      const disp = /content-disposition:[^\r\n]*?\bname="([^"]*)"(?:;\s*filename="([^"]*)")?/i.exec(head);
      const type = /content-type:\s*([^\r\n]+)/i.exec(head);
      parts.push({ name: disp?.[1] ?? '', filename: disp?.[2] ?? null, contentType: type?.[1].trim() ?? null, data: chunk.subarray(split + 4) });
    }
    at = next;
  }
  return parts;
}
