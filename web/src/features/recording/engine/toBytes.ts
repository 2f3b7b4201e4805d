// The bytes of read_recording_file whatever transport delivered them: the
// command channel's byte path (an ArrayBuffer), a typed view (copied: it may
// sit on shared memory, which a Blob refuses), or the fallback path's array
// of numbers (converted number by number; a Blob built from the array itself
// would hold its comma-separated text instead of the audio).
export function toBytes(raw: unknown): Uint8Array<ArrayBuffer> {
  if (raw instanceof ArrayBuffer) return new Uint8Array(raw);
  if (ArrayBuffer.isView(raw)) {
    const view = new Uint8Array(raw.buffer, raw.byteOffset, raw.byteLength);
    const copy = new Uint8Array(new ArrayBuffer(view.byteLength));
    copy.set(view);
    return copy;
  }
  if (Array.isArray(raw)) {
    const out = new Uint8Array(raw.length);
    raw.forEach((value, i) => {
      if (typeof value !== 'number' || !Number.isInteger(value) || value < 0 || value > 255) {
        throw new TypeError(`byte ${i} of the recording file is not a byte value`);
      }
      out[i] = value;
    });
    return out;
  }
  throw new TypeError('the recording file did not arrive as bytes');
}
