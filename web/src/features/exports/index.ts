// Exports and downloads: every file leaves through downloadBlob (the core's
// save into Downloads on the desktop), with the minutes, transcript and CSV
// formats, the registers, reports, status reports and drafts, and the
// clipboard copy.
export type {
  ExportData,
  MarkdownExportData,
  ExportDecision,
  ExportActionItem,
  ExportRisk,
  ExportTopic,
} from './types';
export { downloadBlob, downloadCSV, downloadText, downloadJSON, downloadWord, DESKTOP_SAVE_FAILED } from './download';
export type { DownloadDeps } from './download';
export { copyToClipboard, CLIPBOARD_BLOCKED } from './clipboard';
export { escapeCSV, toCSVRow, generateCSVContent, type CsvCell } from './csv';
export {
  sanitizeFileName,
  getDateStamp,
  getDateTimeStamp,
  generateFileName,
  getExportFooter,
  getExportFooterShort,
  FOOTER_TEXT,
} from './fileNames';
export { parseCalendarDate, formatCalendarDate } from './calendarDate';
export { clipCodePoints } from './minutesMarkdown';
export { generateTextContent, minutesFileName } from './minutesText';
export { generateMarkdownContent, markdownFileName } from './minutesMarkdown';
export { buildJsonPayload } from './minutesJson';
export {
  exportAsText,
  copyMomToClipboard,
  exportAsMarkdown,
  exportAsJson,
  exportAsWord,
  exportAsPdf,
  exportTimelinePng,
  exportTimelinePdf,
  timelineFileName,
} from './minutesExports';
export {
  toPlainText,
  toMarkdown,
  toSrt,
  srtTime,
  srtUnavailableReason,
  transcriptFileName,
  downloadTranscript,
  type TranscriptSegment,
  type TranscriptDoc,
  type TranscriptMeeting,
  type TranscriptKind,
} from './transcript';
export * from './labels';
export {
  actionItemsRegisterCsv,
  decisionsRegisterCsv,
  risksRegisterCsv,
  registerFileName,
  type RegisterActionItem,
  type RegisterDecision,
  type RegisterRisk,
  type RegisterKind,
} from './registers';
export {
  MinutesExportMenu,
  TranscriptDownloadMenu,
  VERIFY_EMAIL_TO_EXPORT,
  type MinutesExportMenuProps,
  type TranscriptDownloadMenuProps,
} from './ExportMenus';
export type { ExportTable, TabularExport } from './tables';
export { exportRegister, exportProjectItems, ITEMS_EXPORT_FORMATS, type ItemsExportFormat } from './registerExports';
export type { RegisterItems } from './registerText';
export type { ProjectExportItem } from './projectItems';
export { exportReport, reportExporter, reportFileName, COPIED_TO_CLIPBOARD } from './reportExports';
export { exportStatusReport, exportProjectDraft, type StatusReportFormat, type DraftFormat } from './documentExports';
export { draftMarkdown, draftFileName, citationLabel, type DraftExport, type DraftMeetings } from './projectDraft';
export { statusReportText, statusReportFileName, reportPeriodLabel } from './statusReportText';
