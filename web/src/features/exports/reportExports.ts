// The reports page's exporter: each cross-project report as clipboard text,
// CSV or Word, and the audit report also as PDF. The Word and PDF writers are
// loaded the first time such an export is asked for.
import type { ReportDocument, ReportExporter, ReportExportFormat, ReportKind } from '../reports';
import { copyToClipboard } from './clipboard';
import { downloadBlob, downloadCSV, downloadWord, type DownloadDeps } from './download';
import { getDateStamp, getDateTimeStamp, getExportFooterShort } from './fileNames';
import { tablesCsv, tablesText, type TabularExport } from './tables';

export const COPIED_TO_CLIPBOARD = 'Copied to clipboard';

/** "owner-productivity-{date_time}", "audit-governance-{project, blanks as '-', lower case}-{date}", else "{kind}-{date}". */
export function reportFileName(document: ReportDocument, extension: string, now: Date = new Date()): string {
  if (document.source.kind === 'audit-governance') {
    const project = document.source.projectName.trim().replace(/\s+/g, '-').toLowerCase();
    return `audit-governance-${project}-${getDateStamp(now)}.${extension}`;
  }
  const stamp = document.kind === 'owner-productivity' ? getDateTimeStamp(now) : getDateStamp(now);
  return `${document.kind}-${stamp}.${extension}`;
}

function tabular(document: ReportDocument): TabularExport {
  const projectName = document.source.kind === 'audit-governance' ? document.source.projectName : null;
  const title = document.kind === 'risk-analysis' ? 'Risk Analysis Report' : `${document.title} Report`;
  return { title, projectName, summary: [], tables: document.tables };
}

/** Saves (or copies) the report; resolves with the saved file's path or name, or the copy's notice. */
export async function exportReport(
  document: ReportDocument,
  format: ReportExportFormat,
  deps?: DownloadDeps,
): Promise<string> {
  const doc = tabular(document);
  const saved = (path: string | null, name: string) => path ?? name;
  if (format === 'clipboard') {
    await copyToClipboard(tablesText(doc, getExportFooterShort()));
    return COPIED_TO_CLIPBOARD;
  }
  if (format === 'csv') {
    const name = reportFileName(document, 'csv');
    return saved(await downloadCSV(tablesCsv(doc.tables), name, deps), name);
  }
  if (format === 'word') {
    const { tablesWordBlob } = await import('./tablesWord');
    const name = reportFileName(document, 'docx');
    return saved(await downloadWord(await tablesWordBlob(doc), name, deps), name);
  }
  const { tablesPdfBlob } = await import('./tablesPdf');
  const name = reportFileName(document, 'pdf');
  return saved(await downloadBlob(tablesPdfBlob(doc), name, deps), name);
}

const FORMATS: Record<ReportKind, ReportExportFormat[]> = {
  'owner-productivity': ['clipboard', 'csv', 'word'],
  'project-health': ['clipboard', 'csv', 'word'],
  'risk-analysis': ['clipboard', 'csv', 'word'],
  'audit-governance': ['clipboard', 'csv', 'word', 'pdf'],
};

export const reportExporter: ReportExporter = {
  formats: (kind) => FORMATS[kind],
  export: (document, format) => exportReport(document, format),
};
