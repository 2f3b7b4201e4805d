// The export menu of one report: the formats its exporter offers; success
// and failure are told in a notice, and a failed save never looks saved.
import { useState } from 'react';
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Download } from 'lucide-react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import type { ReportDocument } from './exportRows';
import { EXPORT_FORMAT_LABELS, type ReportExporter } from './exporters';

export function ExportMenu({ exporter, build }: { exporter: ReportExporter; build: () => ReportDocument }) {
  const [busy, setBusy] = useState(false);
  const kind = build().kind;
  const run = async (format: Parameters<ReportExporter['export']>[1]) => {
    setBusy(true);
    try {
      const saved = await exporter.export(build(), format);
      toast.success('Report exported', { description: saved });
    } catch (e) {
      toast.error('Export failed', { description: getUserMessage(e, e instanceof Error ? e.message : undefined) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          disabled={busy}
          className="inline-flex items-center gap-1 rounded-md border border-border px-3 py-1.5 text-sm disabled:opacity-50"
        >
          <Download aria-hidden className="h-4 w-4" />
          Export
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" className="min-w-40 rounded-md border border-border bg-background p-1 shadow">
          {exporter.formats(kind).map((format) => (
            <DropdownMenu.Item
              key={format}
              onSelect={() => void run(format)}
              className="cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-muted"
            >
              {EXPORT_FORMAT_LABELS[format]}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
