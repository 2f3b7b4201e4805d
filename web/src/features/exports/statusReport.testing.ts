// A small status report for the export tests, read through the same decoder
// as the backend's answer.
import { decodeStatusReport, type StatusReport } from '../../backend';

export function statusReport(overrides: Record<string, unknown> = {}): StatusReport {
  return decodeStatusReport({
    generatedAt: '2026-03-10T09:00:00Z',
    projectName: 'Acme Q3',
    reportType: 'custom',
    reportTypeLabel: 'Custom',
    reportPeriod: { from: '2026-02-08T10:00:00Z', to: '2026-03-10T10:00:00Z', days: 30 },
    executiveSummary: 'On schedule.',
    statusIndicator: 'at_risk',
    statusLabel: 'At Risk',
    topActionItems: [
      { task: 'Send memo', owner: 'Ben', dueDate: '2026-03-01', status: 'pending', isOverdue: true },
      { task: 'A task whose text is far longer than the forty columns allowed', status: 'in_progress' },
    ],
    stats: { totalMeetings: 4, actionItemsOpen: 2 },
    milestones: { total: 2, completed: 1, delayed: 0 },
    ...overrides,
  });
}
