// A tabular export: a title, the project it is about, a summary block of
// label/value lines and tables of cells. The registers, project items and the
// cross-project reports are all written from this one shape, as CSV, as
// clipboard text, and (loaded on first use) as Word and PDF.
import { generateCSVContent, type CsvCell } from './csv';

export interface ExportTable {
  heading: string;
  headers: readonly string[];
  rows: readonly (readonly CsvCell[])[];
}

export interface TabularExport {
  title: string;
  projectName?: string | null;
  /** Label/value lines shown above the tables. */
  summary: readonly (readonly [string, CsvCell])[];
  tables: readonly ExportTable[];
}

const RULE = '='.repeat(60);
const THIN = '-'.repeat(60);
const shown = (cell: CsvCell) => (cell === null || cell === undefined || cell === '' ? '-' : String(cell));

/** One table alone is its header row and rows; several are each preceded by their heading, a blank line between. */
export function tablesCsv(tables: readonly ExportTable[]): string {
  if (tables.length === 1 && tables[0]) return generateCSVContent(tables[0].headers, tables[0].rows);
  return tables.map((t) => generateCSVContent([t.heading], [t.headers, ...t.rows])).join('\n\n');
}

/**
 * Clipboard text: the title framed, the summary lines, then each table: a
 * two-column table as "label: value" lines, a wider one as a block of
 * "Header: value" lines per row.
 */
export function tablesText(doc: TabularExport, footer: string): string {
  const lines = [RULE, doc.title.toUpperCase(), RULE];
  if (doc.projectName) lines.push(`Project: ${doc.projectName}`);
  for (const [label, value] of doc.summary) lines.push(`${label}: ${shown(value)}`);
  for (const table of doc.tables) {
    lines.push('', THIN, table.heading.toUpperCase(), THIN);
    if (table.rows.length === 0) lines.push('None');
    if (table.headers.length === 2) {
      for (const row of table.rows) lines.push(`${shown(row[0])}: ${shown(row[1])}`);
      continue;
    }
    table.rows.forEach((row, i) => {
      if (i > 0) lines.push('');
      table.headers.forEach((header, c) => lines.push(`${header}: ${shown(row[c])}`));
    });
  }
  lines.push('', RULE, footer, RULE);
  return lines.join('\n');
}
