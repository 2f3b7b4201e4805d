// Minutes as a Word document: the text form's sections and order with
// headings, bold numbers and italic detail lines. Loaded on first use.
import { AlignmentType, Document, HeadingLevel, Packer, Paragraph, TextRun } from 'docx';
import { DOCUMENT_DATE, formatCalendarDate, SHORT_DATE } from './calendarDate';
import { getExportFooter } from './fileNames';
import { actionStatusLabel, severityLabel, topicOutcomeLabel } from './labels';
import { namedTopics, type ExportData } from './types';

const SIZE = { title: 32, body: 20 } as const;
const filled = (text: string | null | undefined): text is string => typeof text === 'string' && text.trim() !== '';

const body = (text: string) => new Paragraph({ children: [new TextRun({ text, size: SIZE.body })] });
const heading = (text: string) => new Paragraph({ text, heading: HeadingLevel.HEADING_1 });
const detail = (text: string) => new Paragraph({ children: [new TextRun({ text, italics: true, size: SIZE.body })] });
const numbered = (n: number, text: string, extra: TextRun[] = []) =>
  new Paragraph({
    children: [
      new TextRun({ text: `${n}. `, bold: true, size: SIZE.body }),
      new TextRun({ text, size: SIZE.body }),
      ...extra,
    ],
  });
const labelled = (label: string, value: string) =>
  new Paragraph({
    children: [
      new TextRun({ text: label, bold: true, size: SIZE.body }),
      new TextRun({ text: value, size: SIZE.body }),
    ],
  });

export function buildMinutesDocument(data: ExportData, now: Date = new Date()): Document {
  const children: Paragraph[] = [
    new Paragraph({
      alignment: AlignmentType.CENTER,
      heading: HeadingLevel.TITLE,
      children: [new TextRun({ text: 'MINUTES OF MEETING', bold: true, size: SIZE.title })],
    }),
    labelled('Meeting: ', data.meetingTitle),
    labelled('Date: ', formatCalendarDate(data.meetingDate, DOCUMENT_DATE)),
  ];
  if (filled(data.summary)) children.push(heading('Summary'), body(data.summary));
  const attendees = data.attendees ?? [];
  if (attendees.length > 0) children.push(heading('Attendees'), ...attendees.map((a, i) => numbered(i + 1, a)));
  if (filled(data.agenda)) children.push(heading('Agenda'), body(data.agenda));
  const topics = namedTopics(data);
  if (topics.length > 0) {
    children.push(heading('Discussion Topics'));
    topics.forEach((t, i) => {
      children.push(numbered(i + 1, t.topic));
      if (filled(t.summary)) children.push(body(`   ${t.summary}`));
      const names = (t.participants ?? []).filter(filled);
      if (names.length > 0) children.push(detail(`   Participants: ${names.join(', ')}`));
      if (filled(t.outcome)) children.push(detail(`   Outcome: ${topicOutcomeLabel(t.outcome)}`));
    });
  }
  if (data.decisions.length > 0) {
    children.push(heading('Decisions'));
    data.decisions.forEach((d, i) => {
      children.push(numbered(i + 1, d.text));
      if (filled(d.owner)) children.push(detail(`   Owner: ${d.owner}`));
    });
  }
  if (data.actionItems.length > 0) {
    children.push(heading('Action Items'));
    data.actionItems.forEach((item, i) => {
      const parts: string[] = [];
      if (filled(item.owner)) parts.push(`Owner: ${item.owner}`);
      if (filled(item.due_date)) parts.push(`Due: ${formatCalendarDate(item.due_date, SHORT_DATE)}`);
      parts.push(`Status: ${actionStatusLabel(item.status)}`);
      children.push(numbered(i + 1, item.task), detail(`   ${parts.join(' | ')}`));
    });
  }
  if (data.risks.length > 0) {
    children.push(heading('Risks & Concerns'));
    data.risks.forEach((r, i) => {
      children.push(
        numbered(i + 1, r.description, [
          new TextRun({ text: ` [${severityLabel(r.severity)}]`, bold: true, size: SIZE.body }),
        ]),
      );
      if (filled(r.mitigation)) children.push(detail(`   Mitigation: ${r.mitigation}`));
      if (filled(r.owner)) children.push(detail(`   Raised by: ${r.owner}`));
    });
  }
  if (filled(data.transcript)) children.push(heading('Transcript'), body(data.transcript));
  children.push(
    new Paragraph({
      alignment: AlignmentType.CENTER,
      children: [new TextRun({ text: getExportFooter(now), italics: true, size: SIZE.body })],
    }),
  );
  return new Document({ creator: 'Quorvel', title: data.meetingTitle, sections: [{ children }] });
}

export const minutesWordBlob = (data: ExportData, now?: Date) => Packer.toBlob(buildMinutesDocument(data, now));
