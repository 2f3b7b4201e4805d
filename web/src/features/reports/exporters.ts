// How the reports page saves a report. The exports area provides the real
// writers (CSV, Word, PDF, clipboard text); until they are wired in, a
// small CSV writer saves through the core's Downloads command so the page
// works on its own.
import { saveDownload } from '../../bridge';
import type { Cell, ReportDocument, ReportKind } from './exportRows';

export type ReportExportFormat = 'clipboard' | 'csv' | 'word' | 'pdf';

export interface ReportExporter {
  /** The formats offered for one report, in menu order. */
  formats(kind: ReportKind): ReportExportFormat[];
  /** Writes the report; resolves with what to tell the user (the saved file's name, say). */
  export(document: ReportDocument, format: ReportExportFormat): Promise<string>;
}

export const EXPORT_FORMAT_LABELS: Record<ReportExportFormat, string> = {
  clipboard: 'Copy to Clipboard',
  csv: 'Export as CSV',
  word: 'Export as Word',
  pdf: 'Export as PDF',
};

/** A cell that a spreadsheet would read as a formula gets a leading apostrophe; quotes and separators are quoted. */
export function csvCell(value: Cell): string {
  if (value === null) return '';
  if (typeof value === 'number') return String(value);
  let text = value;
  if (/^[=+\-@\t\r]/.test(text) && !/^[-+]?\d+(\.\d+)?%?$/.test(text) && text !== '-') text = `'${text}`;
  return /[",\n\r]/.test(text) || text !== value ? `"${text.replace(/"/g, '""')}"` : text;
}

export function reportCsv(document: ReportDocument): string {
  const lines: string[] = [];
  for (const table of document.tables) {
    if (lines.length) lines.push('');
    if (document.tables.length > 1) lines.push(csvCell(table.heading));
    lines.push(table.headers.map(csvCell).join(','));
    for (const row of table.rows) lines.push(row.map(csvCell).join(','));
  }
  return `${lines.join('\n')}\n`;
}

function stamp(withTime: boolean): string {
  const d = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  const date = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  return withTime ? `${date}_${pad(d.getHours())}-${pad(d.getMinutes())}` : date;
}

export function reportFileName(document: ReportDocument, extension: string): string {
  if (document.source.kind === 'audit-governance') {
    const project = document.source.projectName.replace(/\s+/g, '-').toLowerCase();
    return `audit-governance-${project}-${stamp(false)}.${extension}`;
  }
  return `${document.kind}-${stamp(document.kind === 'owner-productivity')}.${extension}`;
}

export const csvReportExporter: ReportExporter = {
  formats: () => ['csv'],
  async export(document) {
    const bytes = new TextEncoder().encode(reportCsv(document));
    return saveDownload(reportFileName(document, 'csv'), Array.from(bytes));
  },
};
