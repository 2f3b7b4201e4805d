// Status reports and project drafts as Word documents, laid out from the same
// pieces as their text forms. Loaded on first use.
import { AlignmentType, Document, HeadingLevel, Packer, Paragraph, TextRun } from 'docx';
import type { StatusReport } from '../../backend';
import { getExportFooter } from './fileNames';
import { citationLabel, draftSourceLine, type DraftExport } from './projectDraft';
import { statusReportTables } from './statusReportTables';
import { buildTablesDocument, SIZE } from './tablesWord';

export const statusReportWordBlob = (report: StatusReport, now?: Date) =>
  Packer.toBlob(buildTablesDocument(statusReportTables(report), now));

const text = (value: string, extra: { bold?: boolean; italics?: boolean; size?: number } = {}) =>
  new TextRun({ text: value, size: SIZE.body, ...extra });

export function buildDraftDocument(data: DraftExport, now: Date = new Date()): Document {
  const children: Paragraph[] = [
    new Paragraph({
      heading: HeadingLevel.TITLE,
      children: [text(data.draft.title, { bold: true, size: SIZE.title })],
    }),
    new Paragraph({ children: [text(draftSourceLine(data), { italics: true })] }),
  ];
  for (const section of data.draft.sections) {
    children.push(
      new Paragraph({
        heading: HeadingLevel.HEADING_1,
        children: [text(section.heading, { bold: true, size: SIZE.heading })],
      }),
    );
    for (const item of section.items) {
      const cites = item.citations.map((c) => ` ${citationLabel(data.meetings, c.meeting_id)}`).join('');
      children.push(
        new Paragraph({ bullet: { level: 0 }, children: [text(item.text), text(cites, { italics: true })] }),
      );
      for (const c of item.citations) {
        if (c.quote && data.meetings.get(c.meeting_id)) {
          children.push(
            new Paragraph({
              bullet: { level: 1 },
              children: [
                text(`From the minutes ${citationLabel(data.meetings, c.meeting_id)}: "${c.quote}"`, {
                  size: SIZE.small,
                }),
              ],
            }),
          );
        }
      }
    }
  }
  children.push(
    new Paragraph({
      heading: HeadingLevel.HEADING_1,
      children: [text('Open questions', { bold: true, size: SIZE.heading })],
    }),
  );
  if (data.draft.open_questions.length === 0)
    children.push(new Paragraph({ children: [text('Nothing unsupported was found.')] }));
  for (const q of data.draft.open_questions) {
    children.push(
      new Paragraph({
        bullet: { level: 0 },
        children: [text(q.text), text(q.why ? ` — ${q.why}` : '', { italics: true })],
      }),
    );
  }
  children.push(
    new Paragraph({
      alignment: AlignmentType.CENTER,
      spacing: { before: 240 },
      children: [text(getExportFooter(now), { italics: true, size: SIZE.footer })],
    }),
  );
  return new Document({ creator: 'Quorvel', title: data.draft.title, sections: [{ children }] });
}

export const draftWordBlob = (data: DraftExport, now?: Date) => Packer.toBlob(buildDraftDocument(data, now));
