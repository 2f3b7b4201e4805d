// CSV cells: every cell quoted, quotes doubled, and text that a spreadsheet
// would run as a formula prefixed with an apostrophe.
export type CsvCell = string | number | boolean | null | undefined;

const FORMULA_START = /^[=+\-@\t\r]/;
const SIGNED_NUMBER = /^[+-]\d+(\.\d+)?%?$/;

export function escapeCSV(cell: CsvCell): string {
  if (cell === null || cell === undefined) return '""';
  let text = String(cell);
  if (typeof cell === 'string' && FORMULA_START.test(text) && text !== '-' && !SIGNED_NUMBER.test(text)) {
    text = `'${text}`;
  }
  return `"${text.replace(/"/g, '""')}"`;
}

export const toCSVRow = (cells: readonly CsvCell[]) => cells.map(escapeCSV).join(',');

export function generateCSVContent(headers: readonly string[], rows: readonly (readonly CsvCell[])[]): string {
  return [toCSVRow(headers), ...rows.map(toCSVRow)].join('\n');
}
