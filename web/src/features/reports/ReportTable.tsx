// One table of a report as the page shows it.
import type { ReportTable as Table } from './exportRows';

export function ReportTableView({ table, empty }: { table: Table; empty?: string }) {
  return (
    <section aria-label={table.heading} className="space-y-2">
      <h3 className="font-medium">{table.heading}</h3>
      {table.rows.length === 0 ? (
        <p className="text-sm text-muted-foreground">{empty ?? 'Nothing to show for this selection.'}</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-sm">
            <thead>
              <tr>
                {table.headers.map((h) => (
                  <th key={h} scope="col" className="border-b border-border px-2 py-1 font-medium">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {table.rows.map((row, i) => (
                <tr key={i}>
                  {row.map((cell, j) => (
                    <td key={j} className="border-b border-border px-2 py-1">
                      {cell ?? ''}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
