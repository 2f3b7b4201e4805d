// Restore-style readers for backend rows: a row missing what identifies it is
// a clear RowError naming the table and column; any other malformed field
// takes its default, so no component meets `undefined` where a value belongs.
export class RowError extends Error {
  constructor(
    readonly table: string,
    detail: string,
  ) {
    super(`${table}: ${detail}`);
    this.name = 'RowError';
  }
}

export type Row = Readonly<Record<string, unknown>>;

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  return typeof value;
}

export function asRow(table: string, value: unknown): Row {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new RowError(table, `expected a row, got ${describe(value)}`);
  }
  return value as Row;
}

/** A required key column: non-empty text (a number is taken as its text). */
export function key(table: string, row: Row, column: string): string {
  const value = row[column];
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  throw new RowError(table, `${column}: expected an id, got ${describe(value)}`);
}

export function text(row: Row, column: string): string | null {
  const value = row[column];
  return typeof value === 'string' ? value : null;
}

export function textOr(row: Row, column: string, fallback: string): string {
  return text(row, column) ?? fallback;
}

export function flag(row: Row, column: string, fallback = false): boolean {
  const value = row[column];
  return typeof value === 'boolean' ? value : fallback;
}

/** A finite number; numeric text too (Postgres numerics may arrive as text). */
export function num(row: Row, column: string): number | null {
  const value = row[column];
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

export function word<const W extends string>(row: Row, column: string, words: readonly W[], fallback: W): W {
  const value = row[column];
  return typeof value === 'string' && (words as readonly string[]).includes(value) ? (value as W) : fallback;
}

export function wordOrNull<const W extends string>(row: Row, column: string, words: readonly W[]): W | null {
  const value = row[column];
  return typeof value === 'string' && (words as readonly string[]).includes(value) ? (value as W) : null;
}

/** A text list; items that are not text are dropped, anything else is an empty list. */
export function textList(row: Row, column: string): string[] {
  const value = row[column];
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** Every row of an answer; an answer that is not a list is a RowError. */
export function decodeList<T>(table: string, decode: (value: unknown) => T): (value: unknown) => T[] {
  return (value) => {
    if (!Array.isArray(value)) throw new RowError(table, `expected a list of rows, got ${describe(value)}`);
    return value.map((item, i) => {
      try {
        return decode(item);
      } catch (e) {
        if (e instanceof RowError) throw new RowError(table, `row ${i}: ${e.message.slice(table.length + 2)}`);
        throw e;
      }
    });
  };
}

/** Several columns read alike: `{ [column]: read(row, column) }` for each column. */
export function readColumns<const C extends string, V>(
  row: Row,
  read: (row: Row, column: string) => V,
  columns: readonly C[],
): Record<C, V> {
  const out = {} as Record<C, V>;
  for (const column of columns) out[column] = read(row, column);
  return out;
}

/** The row and its required key columns, whose errors name the table. */
export function keyedRow<const K extends string>(
  table: string,
  value: unknown,
  keys: readonly K[],
): { row: Row } & Record<K, string> {
  const row = asRow(table, value);
  const ids = readColumns(row, (r, column) => key(table, r, column), keys);
  return { ...ids, row };
}
