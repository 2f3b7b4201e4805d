// Display labels of the codes the exports write; an unknown code shows as
// itself unless a map says otherwise.
const label = (map: Record<string, string>, missing?: string) => (code: string | null | undefined) =>
  code === null || code === undefined || code === '' ? (missing ?? '') : (map[code] ?? code);

export const actionStatusLabel = label({
  pending: 'Pending',
  in_progress: 'In Progress',
  blocked: 'Blocked',
  completed: 'Completed',
  cancelled: 'Cancelled',
});
export const severityLabel = label({ low: 'Low', medium: 'Medium', high: 'High', critical: 'Critical' }, 'Unknown');
export const probabilityLabel = label({ low: 'Low', medium: 'Medium', high: 'High' }, 'Unknown');
export const riskStatusLabel = label({ open: 'Open', mitigated: 'Mitigated', closed: 'Closed' }, 'Unknown');
export const topicOutcomeLabel = label({
  open: 'Open',
  tabled: 'Tabled',
  resolved: 'Resolved',
  needs_followup: 'Needs Follow-up',
});
export const impactedAreaLabel = label(
  { scope: 'Scope', cost: 'Cost', timeline: 'Timeline', risk: 'Risk', quality: 'Quality', resource: 'Resource' },
  'Not specified',
);
