// A tabular export as a Word document: title, the project's name, a summary
// block, one table per section with status and severity cells filled by
// colour, and the footer in italics. Loaded on first use.
import {
  AlignmentType,
  Document,
  HeadingLevel,
  Packer,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableRow,
  TextRun,
  WidthType,
} from 'docx';
import type { CsvCell } from './csv';
import { getExportFooter } from './fileNames';
import type { TabularExport } from './tables';

export const SIZE = { title: 32, subtitle: 28, heading: 24, body: 20, footer: 18, small: 16 } as const;
export const FILL = {
  green: 'CCFFCC',
  red: 'FFCCCC',
  yellow: 'FFFFCC',
  orange: 'FFE5CC',
  blue: 'CCE5FF',
  grey: 'F5F5F5',
} as const;

const STATUS_FILL: Record<string, string> = {
  completed: FILL.green,
  done: FILL.green,
  closed: FILL.green,
  resolved: FILL.green,
  healthy: FILL.green,
  in_progress: FILL.blue,
  blocked: FILL.yellow,
  mitigated: FILL.yellow,
  at_risk: FILL.yellow,
  cancelled: FILL.red,
  open: FILL.red,
  overdue: FILL.red,
  critical: FILL.red,
};
const SEVERITY_FILL: Record<string, string> = {
  critical: FILL.red,
  high: FILL.orange,
  medium: FILL.yellow,
  low: FILL.green,
};

const code = (cell: CsvCell) =>
  String(cell ?? '')
    .trim()
    .toLowerCase()
    .replace(/[\s-]+/g, '_');

/** The fill of a cell in a status or severity column (by code or label, any case); none for other columns. */
export function cellFill(header: string, cell: CsvCell): string | null {
  const column = header.toLowerCase();
  if (column === 'severity') return SEVERITY_FILL[code(cell)] ?? FILL.grey;
  if (column === 'status') return STATUS_FILL[code(cell)] ?? FILL.grey;
  return null;
}

const run = (text: string, extra: { bold?: boolean; italics?: boolean; size?: number } = {}) =>
  new TextRun({ text, size: SIZE.body, ...extra });

function tableOf(headers: readonly string[], rows: readonly (readonly CsvCell[])[]): Table {
  const head = new TableRow({
    tableHeader: true,
    children: headers.map(
      (h) =>
        new TableCell({
          shading: { type: ShadingType.CLEAR, color: 'auto', fill: 'D9D9D9' },
          children: [new Paragraph({ children: [run(h, { bold: true, size: SIZE.small })] })],
        }),
    ),
  });
  const body = rows.map(
    (row) =>
      new TableRow({
        children: headers.map((h, c) => {
          const fill = cellFill(h, row[c]);
          return new TableCell({
            ...(fill ? { shading: { type: ShadingType.CLEAR, color: 'auto', fill } } : {}),
            children: [new Paragraph({ children: [run(String(row[c] ?? ''), { size: SIZE.small })] })],
          });
        }),
      }),
  );
  return new Table({ width: { size: 100, type: WidthType.PERCENTAGE }, rows: [head, ...body] });
}

export function buildTablesDocument(doc: TabularExport, now: Date = new Date()): Document {
  const children: (Paragraph | Table)[] = [
    new Paragraph({
      alignment: AlignmentType.CENTER,
      heading: HeadingLevel.TITLE,
      children: [run(doc.title, { bold: true, size: SIZE.title })],
    }),
  ];
  if (doc.projectName) {
    children.push(
      new Paragraph({ alignment: AlignmentType.CENTER, children: [run(doc.projectName, { size: SIZE.subtitle })] }),
    );
  }
  for (const [label, value] of doc.summary) {
    children.push(new Paragraph({ children: [run(`${label}: `, { bold: true }), run(String(value ?? '-'))] }));
  }
  for (const table of doc.tables) {
    children.push(
      new Paragraph({
        heading: HeadingLevel.HEADING_1,
        spacing: { before: 240 },
        children: [run(table.heading, { bold: true, size: SIZE.heading })],
      }),
    );
    children.push(table.rows.length ? tableOf(table.headers, table.rows) : new Paragraph({ children: [run('None')] }));
  }
  children.push(
    new Paragraph({
      alignment: AlignmentType.CENTER,
      spacing: { before: 240 },
      children: [run(getExportFooter(now), { italics: true, size: SIZE.footer })],
    }),
  );
  return new Document({ creator: 'Quorvel', title: doc.title, sections: [{ children }] });
}

export const tablesWordBlob = (doc: TabularExport, now?: Date) => Packer.toBlob(buildTablesDocument(doc, now));
