// The registers' rows as the export writers take them: the whole register,
// or the items the filter bar shows, for one kind.
import type { ActionItemRow, DecisionRow, RiskRow } from '../../backend';
import type { ProjectExportItem, RegisterItems } from '../exports';
import type { RegisterKind } from './registers';

type WithMeeting<T> = T & { meeting_id: string; meeting_title: string };

export interface ProjectRegisters {
  decisions: WithMeeting<DecisionRow>[];
  actionItems: WithMeeting<ActionItemRow>[];
  risks: WithMeeting<RiskRow>[];
}

export const EXPORT_KIND = { action_items: 'action-items', decisions: 'decisions', risks: 'risks' } as const;

/** The register of one kind, limited to `ids` when given. */
export function registerItems(kind: RegisterKind, regs: ProjectRegisters, ids?: ReadonlySet<string>): RegisterItems {
  const keep = <T extends { id: string }>(rows: T[]) => (ids ? rows.filter((r) => ids.has(r.id)) : rows);
  if (kind === 'action_items') {
    return {
      kind: 'action-items',
      items: keep(regs.actionItems).map((a) => ({
        task: a.task,
        owner: a.owner,
        due_date: a.due_date,
        status: a.status,
        meetingTitle: a.meeting_title,
        created_at: a.created_at,
        is_reviewed: a.reviewed,
      })),
    };
  }
  if (kind === 'decisions') {
    return {
      kind: 'decisions',
      items: keep(regs.decisions).map((d) => ({
        text: d.text,
        owner: d.owner,
        approver: d.approver,
        impacted_area: d.impacted_area,
        decision_date: d.decision_date,
        meetingTitle: d.meeting_title,
        is_reviewed: d.reviewed,
      })),
    };
  }
  return {
    kind: 'risks',
    items: keep(regs.risks).map((r) => ({
      description: r.description,
      severity: r.severity,
      probability: r.probability,
      status: r.status,
      owner: r.owner,
      mitigation: r.mitigation,
      meetingTitle: r.meeting_title,
    })),
  };
}

/** The shown items of one kind, in the order shown. */
export function shownExportItems(
  kind: RegisterKind,
  regs: ProjectRegisters,
  ids: readonly string[],
): ProjectExportItem[] {
  const rows: [string, ProjectExportItem][] =
    kind === 'action_items'
      ? regs.actionItems.map((a) => [
          a.id,
          { text: a.task, owner: a.owner, date: a.due_date, status: a.status, meetingTitle: a.meeting_title },
        ])
      : kind === 'decisions'
        ? regs.decisions.map((d) => [
            d.id,
            { text: d.text, owner: d.owner, date: d.decision_date, meetingTitle: d.meeting_title },
          ])
        : regs.risks.map((r) => [
            r.id,
            {
              text: r.description,
              owner: r.owner,
              severity: r.severity,
              mitigation: r.mitigation,
              meetingTitle: r.meeting_title,
            },
          ]);
  const byId = new Map(rows);
  return ids.flatMap((id) => {
    const item = byId.get(id);
    return item ? [item] : [];
  });
}
