// Saving a status report (clipboard text, text, Word) and a project draft
// (Markdown, Word). Each resolves once saved; Word is loaded on first use.
import type { StatusReport } from '../../backend';
import { copyToClipboard } from './clipboard';
import { downloadBlob, downloadText, downloadWord, type DownloadDeps } from './download';
import { draftFileName, draftMarkdown, type DraftExport } from './projectDraft';
import { statusReportFileName, statusReportText } from './statusReportText';

export type StatusReportFormat = 'clipboard' | 'text' | 'word';
export type DraftFormat = 'markdown' | 'word';

export async function exportStatusReport(
  report: StatusReport,
  format: StatusReportFormat,
  deps?: DownloadDeps,
): Promise<string | null> {
  if (format === 'clipboard') {
    await copyToClipboard(statusReportText(report));
    return null;
  }
  if (format === 'text') return downloadText(statusReportText(report), statusReportFileName(report, 'txt'), deps);
  const { statusReportWordBlob } = await import('./documentWord');
  return downloadWord(await statusReportWordBlob(report), statusReportFileName(report, 'docx'), deps);
}

export async function exportProjectDraft(
  data: DraftExport,
  format: DraftFormat,
  deps?: DownloadDeps,
): Promise<string | null> {
  if (format === 'markdown') {
    const blob = new Blob([draftMarkdown(data)], { type: 'text/markdown;charset=utf-8' });
    return downloadBlob(blob, draftFileName(data, 'md'), deps);
  }
  const { draftWordBlob } = await import('./documentWord');
  return downloadWord(await draftWordBlob(data), draftFileName(data, 'docx'), deps);
}
