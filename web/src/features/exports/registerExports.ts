// Saving a register or the filtered items of one kind: clipboard text, CSV
// or Word. Each resolves once the file is saved (or the text copied); the
// Word writer is loaded the first time it is asked for.
import { copyToClipboard } from './clipboard';
import { generateCSVContent } from './csv';
import { downloadCSV, downloadWord, type DownloadDeps } from './download';
import { getExportFooterShort } from './fileNames';
import { projectItemsFileName, projectItemsTable, type ProjectExportItem } from './projectItems';
import {
  actionItemsRegisterTable,
  decisionsRegisterTable,
  registerFileName,
  risksRegisterTable,
  type RegisterKind,
} from './registers';
import { REGISTER_TITLES, registerText, type RegisterItems } from './registerText';
import { tablesText, type ExportTable, type TabularExport } from './tables';

export type ItemsExportFormat = 'clipboard' | 'csv' | 'word';
export const ITEMS_EXPORT_FORMATS: readonly ItemsExportFormat[] = ['clipboard', 'csv', 'word'];

export function registerTable(register: RegisterItems): ExportTable {
  if (register.kind === 'action-items') return actionItemsRegisterTable(register.items);
  if (register.kind === 'decisions') return decisionsRegisterTable(register.items);
  return risksRegisterTable(register.items);
}

async function wordFile(doc: TabularExport, fileName: string, deps?: DownloadDeps) {
  const { tablesWordBlob } = await import('./tablesWord');
  return downloadWord(await tablesWordBlob(doc), fileName, deps);
}

/** Resolves with the saved path on the desktop, null for a browser save or a clipboard copy. */
export async function exportRegister(
  project: string,
  register: RegisterItems,
  format: ItemsExportFormat,
  deps?: DownloadDeps,
): Promise<string | null> {
  const table = registerTable(register);
  if (format === 'clipboard') {
    await copyToClipboard(registerText(project, register));
    return null;
  }
  if (format === 'csv') {
    return downloadCSV(
      generateCSVContent(table.headers, table.rows),
      registerFileName(project, register.kind, 'csv'),
      deps,
    );
  }
  const doc = {
    title: REGISTER_TITLES[register.kind],
    projectName: project,
    summary: [['Total', register.items.length]] as const,
    tables: [table],
  };
  return wordFile(doc, registerFileName(project, register.kind, 'docx'), deps);
}

export async function exportProjectItems(
  project: string,
  kind: RegisterKind,
  items: readonly ProjectExportItem[],
  format: ItemsExportFormat,
  deps?: DownloadDeps,
): Promise<string | null> {
  const table = projectItemsTable(kind, items);
  const doc: TabularExport = {
    title: table.heading,
    projectName: project,
    summary: [['Total', items.length]],
    tables: [table],
  };
  if (format === 'clipboard') {
    await copyToClipboard(tablesText(doc, getExportFooterShort()));
    return null;
  }
  if (format === 'csv') {
    return downloadCSV(generateCSVContent(table.headers, table.rows), projectItemsFileName(project, kind, 'csv'), deps);
  }
  return wordFile(doc, projectItemsFileName(project, kind, 'docx'), deps);
}
