// Decoders that turn a reply (unknown JSON) into typed data, or throw a
// DecodeError naming what was expected. Every reply passes one before it
// reaches the page's state.

export class DecodeError extends Error {
  constructor(expected: string, value: unknown) {
    super(`expected ${expected}, got ${describe(value)}`);
    this.name = 'DecodeError';
  }
  /** The same failure one level down, under the member's name. */
  static within(key: string, inner: unknown): DecodeError {
    const error = new DecodeError('', undefined);
    error.message = `${key}: ${inner instanceof Error ? inner.message : String(inner)}`;
    return error;
  }
}

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  return typeof value;
}

export type Decoder<T> = (value: unknown) => T;

export const unit: Decoder<null> = (v) => {
  if (v !== null && v !== undefined) throw new DecodeError('null', v);
  return null;
};
export const string: Decoder<string> = (v) => {
  if (typeof v !== 'string') throw new DecodeError('a string', v);
  return v;
};
export const boolean: Decoder<boolean> = (v) => {
  if (typeof v !== 'boolean') throw new DecodeError('a boolean', v);
  return v;
};
export const number: Decoder<number> = (v) => {
  if (typeof v !== 'number' || !Number.isFinite(v)) throw new DecodeError('a number', v);
  return v;
};
export const bytes: Decoder<ArrayBuffer> = (v) => {
  if (v instanceof ArrayBuffer) return v;
  // Fallback path: an array of byte values.
  if (Array.isArray(v) && v.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
    return new Uint8Array(v as number[]).buffer;
  }
  throw new DecodeError('bytes', v);
};
export function nullable<T>(inner: Decoder<T>): Decoder<T | null> {
  return (v) => (v === null || v === undefined ? null : inner(v));
}
export function object<T extends Record<string, unknown>>(fields: { [K in keyof T]: Decoder<T[K]> }): Decoder<T> {
  return (v) => {
    if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new DecodeError('an object', v);
    const source = v as Record<string, unknown>;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(fields) as (keyof T & string)[]) {
      try {
        out[key] = fields[key](source[key]);
      } catch (e) {
        throw DecodeError.within(key, e);
      }
    }
    return out as T;
  };
}
export function array<T>(inner: Decoder<T>): Decoder<T[]> {
  return (v) => {
    if (!Array.isArray(v)) throw new DecodeError('an array', v);
    return v.map((item, i) => {
      try {
        return inner(item);
      } catch (e) {
        throw DecodeError.within(`[${i}]`, e);
      }
    });
  };
}
/** One of a fixed set of words. */
export function oneOf<const W extends string>(words: readonly W[]): Decoder<W> {
  return (v) => {
    if (typeof v !== 'string' || !(words as readonly string[]).includes(v)) {
      throw new DecodeError(`one of ${words.join(', ')}`, v);
    }
    return v as W;
  };
}
/** Any JSON value, left for the caller to read (a reply whose reader lives in its feature). */
export const json: Decoder<unknown> = (v) => v;
