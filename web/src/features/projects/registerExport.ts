// The registers' rows as the export writers take them: the whole register,
// or the items the filter bar shows, for one kind. One table says, per kind,
// where its rows are and which columns each export reads of a row.
import type { ActionItemRow, DecisionRow, RiskRow } from '../../backend';
import type { ProjectExportItem, RegisterActionItem, RegisterDecision, RegisterItems, RegisterRisk } from '../exports';
import type { RegisterKind } from './registers';

type WithMeeting<T> = T & { meeting_id: string; meeting_title: string };

export interface ProjectRegisters {
  decisions: WithMeeting<DecisionRow>[];
  actionItems: WithMeeting<ActionItemRow>[];
  risks: WithMeeting<RiskRow>[];
}

interface KindRow {
  action_items: WithMeeting<ActionItemRow>;
  decisions: WithMeeting<DecisionRow>;
  risks: WithMeeting<RiskRow>;
}
interface KindRegisterItem {
  action_items: RegisterActionItem;
  decisions: RegisterDecision;
  risks: RegisterRisk;
}

type KindColumns = {
  [K in RegisterKind]: {
    exportKind: RegisterItems['kind'];
    rows: (regs: ProjectRegisters) => KindRow[K][];
    /** The row in the register export. */
    register: (row: KindRow[K]) => KindRegisterItem[K];
    /** The row in the export of the shown items. */
    shown: (row: KindRow[K]) => ProjectExportItem;
  };
};

const COLUMNS: KindColumns = {
  action_items: {
    exportKind: 'action-items',
    rows: (regs) => regs.actionItems,
    register: (a) => ({
      task: a.task,
      owner: a.owner,
      due_date: a.due_date,
      status: a.status,
      meetingTitle: a.meeting_title,
      created_at: a.created_at,
      is_reviewed: a.reviewed,
    }),
    shown: (a) => ({ text: a.task, owner: a.owner, date: a.due_date, status: a.status, meetingTitle: a.meeting_title }),
  },
  decisions: {
    exportKind: 'decisions',
    rows: (regs) => regs.decisions,
    register: (d) => ({
      text: d.text,
      owner: d.owner,
      approver: d.approver,
      impacted_area: d.impacted_area,
      decision_date: d.decision_date,
      meetingTitle: d.meeting_title,
      is_reviewed: d.reviewed,
    }),
    shown: (d) => ({ text: d.text, owner: d.owner, date: d.decision_date, meetingTitle: d.meeting_title }),
  },
  risks: {
    exportKind: 'risks',
    rows: (regs) => regs.risks,
    register: (r) => ({
      description: r.description,
      severity: r.severity,
      probability: r.probability,
      status: r.status,
      owner: r.owner,
      mitigation: r.mitigation,
      meetingTitle: r.meeting_title,
    }),
    shown: (r) => ({
      text: r.description,
      owner: r.owner,
      severity: r.severity,
      mitigation: r.mitigation,
      meetingTitle: r.meeting_title,
    }),
  },
};

export const EXPORT_KIND = { action_items: 'action-items', decisions: 'decisions', risks: 'risks' } as const;

/** The register of one kind, limited to `ids` when given. */
export function registerItems<K extends RegisterKind>(
  kind: K,
  regs: ProjectRegisters,
  ids?: ReadonlySet<string>,
): RegisterItems {
  const columns: KindColumns[K] = COLUMNS[kind];
  const rows = columns.rows(regs).filter((row) => !ids || ids.has(row.id));
  // The table pairs each kind with its own writer's items; the union cannot see that pairing.
  return { kind: columns.exportKind, items: rows.map(columns.register) } as RegisterItems;
}

/** The shown items of one kind, in the order shown. */
export function shownExportItems<K extends RegisterKind>(
  kind: K,
  regs: ProjectRegisters,
  ids: readonly string[],
): ProjectExportItem[] {
  const columns: KindColumns[K] = COLUMNS[kind];
  const byId = new Map(columns.rows(regs).map((row) => [row.id, columns.shown(row)]));
  return ids.flatMap((id) => {
    const item = byId.get(id);
    return item ? [item] : [];
  });
}
