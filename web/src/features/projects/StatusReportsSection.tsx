// The overview's status reports: generate a 30-day report, read it, export it
// (copy, text, Word), and the past reports kept in history, each deletable.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { deleteStatusReport, generateStatusReport, listStatusReports, type StatusReport } from '../../backend';
import { exportStatusReport, statusReportText, type StatusReportFormat } from '../exports';
import { runExport } from './exportNotice';
import { useDocumentActions } from './useDocumentActions';

export const REPORT_SAVED = 'Your executive status report is ready and saved to history.';
export const REPORT_NOT_SAVED =
  'Your report is ready, but it could not be saved to history — it will not appear in past reports.';

const FORMATS: [StatusReportFormat, string][] = [
  ['clipboard', 'Copy'],
  ['text', 'Text'],
  ['word', 'Word'],
];

export function StatusReportsSection({ projectId }: { projectId: string }) {
  const key = ['projects', projectId, 'status-reports'];
  const past = useQuery({ queryKey: key, queryFn: () => listStatusReports(projectId) });
  const [shown, setShown] = useState<StatusReport | null>(null);
  const actions = useDocumentActions(key);

  const generate = () =>
    actions.generate(
      () => generateStatusReport(projectId),
      (report) => {
        setShown(report);
        if (report.historySaved)
          toast.success(`${report.reportTypeLabel} Report Generated`, { description: REPORT_SAVED });
        else toast.warning(REPORT_NOT_SAVED);
      },
    );
  const remove = (id: string) => actions.remove(() => deleteStatusReport(id), 'Report Deleted');

  return (
    <section className="rounded border p-4" aria-label="Status reports">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">Status report</h2>
        <button className="rounded border px-2 py-1 text-sm" disabled={actions.busy} onClick={() => void generate()}>
          Generate status report
        </button>
      </div>
      {shown && (
        <div className="mt-2">
          <div className="flex gap-1">
            {FORMATS.map(([format, label]) => (
              <button
                key={format}
                className="rounded border px-2 text-xs"
                onClick={() => void runExport(format === 'clipboard', () => exportStatusReport(shown, format))}
              >
                {label}
              </button>
            ))}
          </div>
          <pre className="mt-2 max-h-96 overflow-auto whitespace-pre-wrap rounded bg-muted p-2 text-xs">
            {statusReportText(shown)}
          </pre>
        </div>
      )}
      {(past.data ?? []).length > 0 && (
        <>
          <h3 className="mt-3 text-sm font-medium">Past reports</h3>
          <ul className="mt-1 flex flex-col gap-1 text-sm">
            {(past.data ?? []).map((r) => (
              <li key={r.id} className="flex items-center gap-2">
                <button className="underline" onClick={() => setShown(r.report)}>
                  {r.report.reportTypeLabel || r.report_type} · {r.period_end.slice(0, 10)}
                </button>
                <button className="text-xs text-destructive" onClick={() => void remove(r.id)}>
                  Delete
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
