import { describe, expect, it } from 'vitest';
import type { DecisionRow, RiskRow } from '../../backend';
import { alertBannerTitle, computeProjectAlerts, type AlertInputs } from './alerts';
import { bulkClearsReview, reviewedSectionOpen } from './registers';
import { reviewBanner } from './overview';

const now = new Date('2026-12-16T12:00:00Z');
const noInputs: AlertInputs = { actionItems: [], risks: [], milestones: [], decisions: [], dismissed: [] };
const decision = (id: string, prior: string | null = null, reviewed = false) =>
  ({
    id,
    text: `Decision ${id} about the launch plan and its budget`,
    reviewed,
    prior_decision_id: prior,
  }) as DecisionRow;
const risk = (id: string, severity: string, extra: Partial<RiskRow> = {}) =>
  ({
    id,
    description: 'Vendor may slip the delivery of the hardware',
    severity,
    mitigation: null,
    is_resolved: false,
    created_at: '2026-12-06T12:00:00Z',
    ...extra,
  }) as RiskRow;

describe('project alerts', () => {
  it('a decision named as prior by one later decision and not reviewed has appeared in 2 meetings', () => {
    const alerts = computeProjectAlerts({ ...noInputs, decisions: [decision('d1'), decision('d2', 'd1')] }, now);
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toMatchObject({
      id: 'decision_d1',
      severity: 'warning',
      title: 'Stale decision: Decision d1 about the launch plan and it...',
      description: 'This decision has appeared in 2 meetings without being resolved',
    });
  });

  it('a reviewed decision is never stale', () => {
    expect(
      computeProjectAlerts({ ...noInputs, decisions: [decision('d1', null, true), decision('d2', 'd1')] }, now),
    ).toEqual([]);
  });

  it.each([
    ['critical', {}, ['critical', 'This critical-severity risk has no mitigation plan and has been open for 10 days']],
    ['high', {}, ['warning', 'This high-severity risk has no mitigation plan and has been open for 10 days']],
    ['high', { created_at: '2026-12-16T08:00:00Z' }, ['warning', 'This high-severity risk has no mitigation plan']],
    ['medium', {}, null],
    ['critical', { mitigation: 'Second vendor' }, null],
    ['critical', { is_resolved: true }, null],
  ] as const)('an open %s risk %o', (severity, extra, expected) => {
    const alerts = computeProjectAlerts({ ...noInputs, risks: [risk('r', severity, extra)] }, now);
    expect(alerts.map((a) => [a.severity, a.description])).toEqual(expected ? [expected] : []);
  });

  it('sorts critical before warning and keeps the order otherwise; dismissed rows mark their alert', () => {
    const alerts = computeProjectAlerts(
      {
        ...noInputs,
        risks: [risk('r1', 'high'), risk('r2', 'critical'), risk('r3', 'high')],
        dismissed: [
          { alert_type: 'unmitigated_risk', item_id: 'r3', is_dismissed: true },
          { alert_type: 'overdue_action_item', item_id: 'r1', is_dismissed: true },
        ],
      },
      now,
    );
    expect(alerts.map((a) => [a.itemId, a.dismissed])).toEqual([
      ['r2', false],
      ['r1', false],
      ['r3', true],
    ]);
  });

  it('titles the banner by count', () => {
    expect([alertBannerTitle(1), alertBannerTitle(3)]).toEqual([
      '1 Alert Requires Attention',
      '3 Alerts Require Attention',
    ]);
  });
});

describe('registers and banners', () => {
  it.each([
    [0, null, true],
    [2, null, false],
    [0, false, false],
    [3, true, true],
  ])('the Reviewed section with %i unreviewed and the user choice %s is open: %s', (n, choice, open) => {
    expect(reviewedSectionOpen(n, choice)).toBe(open);
  });

  it('a bulk edit with one reviewed item clears the review of all', () => {
    expect(bulkClearsReview([{ reviewed: false }, { reviewed: true }, { reviewed: false }])).toBe(true);
    expect(bulkClearsReview([{ reviewed: false }])).toBe(false);
  });

  it.each([
    [0, false, null],
    [
      1,
      false,
      { title: '1 meeting needs review', description: 'Click on a meeting to review and confirm its minutes.' },
    ],
    [
      2,
      true,
      {
        title: '2 meetings need review',
        description:
          "Unreviewed meetings won't appear in Project Chat. Click on a meeting to review and confirm its minutes.",
      },
    ],
  ])('the review banner for %i unconfirmed meetings (chat %s)', (n, chat, expected) => {
    expect(reviewBanner(n, chat)).toEqual(expected);
  });
});
