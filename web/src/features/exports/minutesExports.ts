// The export menu's actions for a meeting's minutes. Each resolves only once
// the file was saved (the written path on the desktop); the Word and PDF
// writers are loaded the first time such an export is asked for.
import { copyToClipboard } from './clipboard';
import { downloadBlob, downloadJSON, downloadText, type DownloadDeps } from './download';
import { getDateStamp } from './fileNames';
import { buildJsonPayload } from './minutesJson';
import { generateMarkdownContent, markdownFileName } from './minutesMarkdown';
import { generateTextContent, minutesFileName } from './minutesText';
import type { ExportData, MarkdownExportData } from './types';

export const exportAsText = (data: ExportData, deps?: DownloadDeps) =>
  downloadText(generateTextContent(data), minutesFileName(data, 'txt'), deps);

export const copyMomToClipboard = (data: ExportData) => copyToClipboard(generateTextContent(data));

export const exportAsMarkdown = (data: MarkdownExportData, deps?: DownloadDeps) =>
  downloadBlob(
    new Blob([generateMarkdownContent(data)], { type: 'text/markdown;charset=utf-8' }),
    markdownFileName(data),
    deps,
  );

export const exportAsJson = (data: ExportData, deps?: DownloadDeps) =>
  downloadJSON(buildJsonPayload(data), minutesFileName(data, 'json'), deps);

export async function exportAsWord(data: ExportData, deps?: DownloadDeps) {
  const { minutesWordBlob } = await import('./minutesWord');
  return downloadBlob(await minutesWordBlob(data), minutesFileName(data, 'docx'), deps);
}

export async function exportAsPdf(data: ExportData, deps?: DownloadDeps) {
  const { minutesPdfBlob } = await import('./minutesPdf');
  return downloadBlob(minutesPdfBlob(data), minutesFileName(data, 'pdf'), deps);
}

/** "gantt-{project, blanks as '-', lower case}-{date}.{png|pdf}". */
export const timelineFileName = (projectName: string, extension: 'png' | 'pdf', now: Date = new Date()) =>
  `gantt-${projectName.trim().replace(/\s+/g, '-').toLowerCase()}-${getDateStamp(now)}.${extension}`;

export async function exportTimelinePng(element: HTMLElement, projectName: string, deps?: DownloadDeps) {
  const { elementPngBlob } = await import('./timelinePng');
  return downloadBlob(await elementPngBlob(element), timelineFileName(projectName, 'png'), deps);
}

export async function exportTimelinePdf(element: HTMLElement, projectName: string, deps?: DownloadDeps) {
  const { elementPdfBlob } = await import('./timelinePng');
  return downloadBlob(await elementPdfBlob(element), timelineFileName(projectName, 'pdf'), deps);
}
