// Project alerts computed on the page from the project's items: overdue action
// items, unmitigated high risks, missed milestones and decisions carried from
// meeting to meeting unresolved. Dismissed alerts stay hidden.
import type { ActionItemRow, AlertRow, DecisionRow, MilestoneRow, RiskRow } from '../../backend';
import { daysPast } from '../../lib/calendarDates';

export type AlertType = 'overdue_action_item' | 'unmitigated_risk' | 'missed_milestone' | 'stale_decision';
export type AlertSeverity = 'info' | 'warning' | 'critical';
export type AlertItemType = 'action_item' | 'risk' | 'milestone' | 'decision';

export interface ProjectAlert {
  id: string;
  type: AlertType;
  severity: AlertSeverity;
  title: string;
  description: string;
  itemId: string;
  itemType: AlertItemType;
  metadata: Record<string, unknown>;
  dismissed: boolean;
}

export interface AlertInputs {
  actionItems: readonly Pick<ActionItemRow, 'id' | 'task' | 'owner' | 'due_date' | 'status'>[];
  risks: readonly Pick<RiskRow, 'id' | 'description' | 'severity' | 'mitigation' | 'is_resolved' | 'created_at'>[];
  milestones: readonly Pick<MilestoneRow, 'id' | 'name' | 'status' | 'planned_date' | 'actual_date'>[];
  decisions: readonly Pick<DecisionRow, 'id' | 'text' | 'reviewed' | 'prior_decision_id'>[];
  dismissed: readonly AlertRow[];
}

const CLOSED = new Set(['completed', 'cancelled']);
const SEVERITY_ORDER: Record<AlertSeverity, number> = { critical: 0, warning: 1, info: 2 };
const days = (n: number) => `${n} ${n === 1 ? 'day' : 'days'}`;

function overdueAlerts(items: AlertInputs['actionItems'], now: Date): ProjectAlert[] {
  return items.flatMap((item) => {
    if (CLOSED.has(item.status) || !item.due_date) return [];
    const d = daysPast(item.due_date, now);
    if (d === null || d <= 0) return [];
    const task = item.task.length > 50 ? `${item.task.slice(0, 50)}...` : item.task;
    return [
      {
        id: `overdue_${item.id}`,
        type: 'overdue_action_item',
        severity: d >= 7 ? 'critical' : 'warning',
        title: `Overdue: ${task}`,
        description: `This action item is ${days(d)} overdue${item.owner ? ` (Owner: ${item.owner})` : ''}`,
        itemId: item.id,
        itemType: 'action_item',
        metadata: { daysOverdue: d, owner: item.owner, dueDate: item.due_date },
        dismissed: false,
      },
    ];
  });
}

function riskAlerts(risks: AlertInputs['risks'], now: Date): ProjectAlert[] {
  return risks.flatMap((risk) => {
    if (risk.is_resolved || (risk.mitigation ?? '').trim() !== '') return [];
    if (risk.severity !== 'high' && risk.severity !== 'critical') return [];
    const created = Date.parse(risk.created_at);
    const age = Number.isNaN(created) ? 0 : Math.floor((now.getTime() - created) / 86_400_000);
    return [
      {
        id: `risk_${risk.id}`,
        type: 'unmitigated_risk',
        severity: risk.severity === 'critical' ? 'critical' : 'warning',
        title: `Unmitigated ${risk.severity} risk: ${risk.description.slice(0, 40)}...`,
        description: `This ${risk.severity}-severity risk has no mitigation plan${age > 0 ? ` and has been open for ${age} days` : ''}`,
        itemId: risk.id,
        itemType: 'risk',
        metadata: { severity: risk.severity, daysOpen: age },
        dismissed: false,
      },
    ];
  });
}

function milestoneAlerts(milestones: AlertInputs['milestones'], now: Date): ProjectAlert[] {
  return milestones.flatMap((m) => {
    if (m.status === 'completed' || m.actual_date) return [];
    const d = daysPast(m.planned_date, now);
    if (d === null || d <= 0) return [];
    return [
      {
        id: `milestone_${m.id}`,
        type: 'missed_milestone',
        severity: 'critical',
        title: `Missed milestone: ${m.name}`,
        description: `This milestone was due ${days(d)} ago and hasn't been completed`,
        itemId: m.id,
        itemType: 'milestone',
        metadata: { daysLate: d, plannedDate: m.planned_date },
        dismissed: false,
      },
    ];
  });
}

function staleDecisionAlerts(decisions: AlertInputs['decisions']): ProjectAlert[] {
  const appearances = new Map<string, number>();
  for (const d of decisions) appearances.set(d.id, (appearances.get(d.id) ?? 0) + 1);
  for (const d of decisions) {
    if (d.prior_decision_id && appearances.has(d.prior_decision_id)) {
      appearances.set(d.prior_decision_id, (appearances.get(d.prior_decision_id) ?? 0) + 1);
    }
  }
  return decisions.flatMap((d) => {
    const n = appearances.get(d.id) ?? 0;
    if (d.reviewed || n < 2) return [];
    return [
      {
        id: `decision_${d.id}`,
        type: 'stale_decision',
        severity: 'warning',
        title: `Stale decision: ${d.text.slice(0, 40)}...`,
        description: `This decision has appeared in ${n} meetings without being resolved`,
        itemId: d.id,
        itemType: 'decision',
        metadata: { appearances: n },
        dismissed: false,
      },
    ];
  });
}

/** Every alert of the project, critical first, dismissed ones marked. */
export function computeProjectAlerts(inputs: AlertInputs, now: Date): ProjectAlert[] {
  const dismissed = new Set(
    inputs.dismissed.filter((r) => r.is_dismissed).map((r) => `${r.alert_type}\u0000${r.item_id}`),
  );
  const all = [
    ...overdueAlerts(inputs.actionItems, now),
    ...riskAlerts(inputs.risks, now),
    ...milestoneAlerts(inputs.milestones, now),
    ...staleDecisionAlerts(inputs.decisions),
  ].map((a) => ({ ...a, dismissed: dismissed.has(`${a.type}\u0000${a.itemId}`) }));
  return all
    .map((alert, index) => ({ alert, index }))
    .sort((a, b) => SEVERITY_ORDER[a.alert.severity] - SEVERITY_ORDER[b.alert.severity] || a.index - b.index)
    .map(({ alert }) => alert);
}

export const alertBannerTitle = (n: number) =>
  n === 1 ? '1 Alert Requires Attention' : `${n} Alerts Require Attention`;
