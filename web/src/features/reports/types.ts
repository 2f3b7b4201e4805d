// The rows the reports read (decoded by the backend module) and the time
// ranges the user can choose. Pure data; no React.
export type {
  ReportActionItem,
  ReportData,
  ReportDecision,
  ReportHistoryRow,
  ReportMeeting,
  ReportProject,
  ReportRisk,
} from '../../backend';

export const TIME_RANGE_KINDS = ['7d', '30d', '90d', 'year', 'all', 'custom'] as const;
export type TimeRangeKind = (typeof TIME_RANGE_KINDS)[number];

export const TIME_RANGE_LABELS: Record<TimeRangeKind, string> = {
  '7d': 'Last 7 days',
  '30d': 'Last 30 days',
  '90d': 'Last 90 days',
  year: 'This year',
  all: 'All time',
  custom: 'Custom',
};

/** A chosen range; custom ranges carry calendar dates "YYYY-MM-DD". */
export interface TimeRange {
  kind: TimeRangeKind;
  from?: string | null;
  to?: string | null;
}
