// The reports page and its computations.
export { ReportsScreen, reportsQueryKey } from './ReportsScreen';
export { csvReportExporter, EXPORT_FORMAT_LABELS, type ReportExporter, type ReportExportFormat } from './exporters';
export type { ReportDocument, ReportKind, ReportTable } from './exportRows';
export { auditDocument, ownerProductivityDocument, projectHealthDocument, riskAnalysisDocument } from './exportRows';
export { auditGovernance, ownerProductivity, projectHealth, riskAnalysis } from './model';
