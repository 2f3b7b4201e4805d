// The reports page: four cross-project reports over the signed-in user's
// own projects, each computed on the page from every row read, each with
// its export menu.
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import * as Tabs from '@radix-ui/react-tabs';
import { fetchReportRows, getUserMessage, useBackendUserId } from '../../backend';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import {
  auditDocument,
  ownerProductivityDocument,
  projectHealthDocument,
  riskAnalysisDocument,
  type ReportDocument,
  type ReportTable,
} from './exportRows';
import { csvReportExporter, type ReportExporter } from './exporters';
import { ExportMenu } from './ExportMenu';
import { actionItemOwners, auditGovernance, ownerProductivity, projectHealth, riskAnalysis } from './model';
import { OwnerPicker, ProjectPicker, TimeRangePicker } from './ReportFilters';
import { ReportTableView } from './ReportTable';
import { TIME_RANGE_LABELS, type ReportData, type TimeRange } from './types';

export const reportsQueryKey = (userId: string) => ['reports', userId] as const;

const TABS = [
  ['owners', 'Owner Productivity'],
  ['health', 'Project Health'],
  ['risks', 'Risk Analysis'],
  ['audit', 'Audit & Governance'],
] as const;
type TabName = (typeof TABS)[number][0];

interface Props {
  exporter?: ReportExporter;
  /** Reads the rows; the backend module's paged reads unless a test passes its own. */
  load?: (userId: string) => Promise<ReportData>;
}

export function ReportsScreen({ exporter = csvReportExporter, load = (id) => fetchReportRows(id) }: Props) {
  useFirstScreenMark();
  const userId = useBackendUserId();
  const query = useQuery({
    queryKey: reportsQueryKey(userId ?? ''),
    queryFn: () => load(userId!),
    enabled: userId !== null,
  });

  return (
    <main data-screen="Reports" className="mx-auto max-w-6xl space-y-6 p-6">
      <header>
        <h1 className="text-2xl font-semibold">Reports</h1>
        <p className="text-muted-foreground">Analyze performance and health across your projects</p>
      </header>
      {query.isError ? (
        <p role="alert">{getUserMessage(query.error)}</p>
      ) : !query.data ? (
        <p aria-busy="true">Loading reports…</p>
      ) : (
        <ReportTabs data={query.data} exporter={exporter} />
      )}
    </main>
  );
}

function ReportTabs({ data, exporter }: { data: ReportData; exporter: ReportExporter }) {
  // "Now" is the moment the rows arrived, so every report of one read agrees.
  const [now] = useState(() => Date.now());
  const [ownerRange, setOwnerRange] = useState<TimeRange>({ kind: '30d' });
  const [ownerProject, setOwnerProject] = useState<string | null>(null);
  const [owner, setOwner] = useState<string | null>(null);
  const [auditRange, setAuditRange] = useState<TimeRange>({ kind: '30d' });
  const [auditProject, setAuditProject] = useState<string | null>(null);

  const documents: Record<TabName, () => ReportDocument> = {
    owners: () =>
      ownerProductivityDocument(
        ownerProductivity(
          data,
          { range: ownerRange, projectIds: ownerProject ? [ownerProject] : [], owners: owner ? [owner] : [] },
          now,
        ),
      ),
    health: () => projectHealthDocument(projectHealth(data, now)),
    risks: () => riskAnalysisDocument(riskAnalysis(data, now), data.projects),
    audit: () =>
      auditDocument(
        auditGovernance(data, { projectId: auditProject, range: auditRange }, now),
        data.projects,
        data.projects.find((p) => p.id === auditProject)?.name ?? 'All projects',
        TIME_RANGE_LABELS[auditRange.kind],
      ),
  };

  const [tab, setTab] = useState<TabName>('owners');
  // Only the open report is computed.
  const document = documents[tab]();
  const extra = tab === 'risks' ? riskExtras(riskAnalysis(data, now)) : [];

  return (
    <Tabs.Root value={tab} onValueChange={(v) => setTab(v as TabName)} className="space-y-4">
      <Tabs.List aria-label="Reports" className="flex flex-wrap gap-1 border-b border-border">
        {TABS.map(([value, label]) => (
          <Tabs.Trigger
            key={value}
            value={value}
            className="px-3 py-2 text-sm data-[state=active]:border-b-2 data-[state=active]:border-primary"
          >
            {label}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      {TABS.map(([value, label]) => (
        <Tabs.Content key={value} value={value} className="space-y-4">
          {value === tab && (
            <>
              <div className="flex flex-wrap items-center justify-between gap-2">
                <h2 className="text-lg font-semibold">{label}</h2>
                <ExportMenu exporter={exporter} build={documents[value]} />
              </div>
              {value === 'owners' && (
                <div className="flex flex-wrap gap-4">
                  <TimeRangePicker value={ownerRange} onChange={setOwnerRange} />
                  <ProjectPicker projects={data.projects} value={ownerProject} onChange={setOwnerProject} />
                  <OwnerPicker owners={actionItemOwners(data)} value={owner} onChange={setOwner} />
                </div>
              )}
              {value === 'audit' && (
                <div className="flex flex-wrap gap-4">
                  <TimeRangePicker value={auditRange} onChange={setAuditRange} />
                  <ProjectPicker projects={data.projects} value={auditProject} onChange={setAuditProject} />
                </div>
              )}
              {[...document.tables, ...extra].map((table) => (
                <ReportTableView key={table.heading} table={table} />
              ))}
            </>
          )}
        </Tabs.Content>
      ))}
    </Tabs.Root>
  );
}

/** What the page shows of the risks beyond the export's tables. */
function riskExtras(report: ReturnType<typeof riskAnalysis>): ReportTable[] {
  return [
    {
      heading: 'Unresolved by owner',
      headers: ['Owner', 'Count'],
      rows: report.byOwner.map((r) => [r.label, r.count]),
    },
    {
      heading: 'Ageing of unresolved risks',
      headers: ['Age', 'Count'],
      rows: report.ageing.map((r) => [r.label, r.count]),
    },
  ];
}
