// Minutes as an A4 PDF in Helvetica: wrapped paragraphs, striped item tables
// and a footer with page numbers on every page. Loaded on first use.
import { jsPDF } from 'jspdf';
import autoTable from 'jspdf-autotable';
import { DOCUMENT_DATE, formatCalendarDate, SHORT_DATE } from './calendarDate';
import { getExportFooter } from './fileNames';
import { actionStatusLabel, severityLabel, topicOutcomeLabel } from './labels';
import { namedTopics, type ExportData } from './types';

const MARGIN = 20;
const LINE = 5;
const cell = (text: string | null | undefined) => (text && text.trim() !== '' ? text : '—');

/** "{footer} | Page {i} of {n}" at 8 pt in grey, centred 10 mm above the bottom of every page. */
export function writePageFooters(doc: jsPDF, now: Date) {
  const footer = getExportFooter(now);
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();
  const pages = doc.getNumberOfPages();
  for (let i = 1; i <= pages; i++) {
    doc.setPage(i);
    doc.setFont('helvetica', 'normal').setFontSize(8).setTextColor(128);
    doc.text(`${footer} | Page ${i} of ${pages}`, width / 2, height - 10, { align: 'center' });
  }
}

export function buildMinutesPdf(data: ExportData, now: Date = new Date()): jsPDF {
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();
  const textWidth = width - 2 * MARGIN;
  let y = MARGIN;
  const room = (needed: number) => {
    if (y + needed > height - MARGIN) {
      doc.addPage();
      y = MARGIN;
    }
  };
  const write = (text: string, size: number, bold = false) => {
    doc.setFont('helvetica', bold ? 'bold' : 'normal').setFontSize(size);
    for (const line of doc.splitTextToSize(text, textWidth) as string[]) {
      room(LINE);
      doc.text(line, MARGIN, y);
      y += LINE;
    }
  };
  const sectionHeading = (text: string) => {
    y += 3;
    room(LINE * 2);
    write(text, 13, true);
    y += 1;
  };
  const table = (head: string[], rows: string[][]) => {
    autoTable(doc, {
      startY: y,
      head: [head],
      body: rows,
      theme: 'striped',
      styles: { font: 'helvetica', fontSize: 9 },
      headStyles: { fillColor: [64, 64, 64], fontStyle: 'bold' },
      margin: { left: MARGIN, right: MARGIN, bottom: MARGIN },
    });
    y = (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY + LINE;
  };

  doc.setFont('helvetica', 'bold').setFontSize(20);
  doc.text('MINUTES OF MEETING', width / 2, y, { align: 'center' });
  y += 10;
  write(`Meeting: ${data.meetingTitle}`, 11);
  write(`Date: ${formatCalendarDate(data.meetingDate, DOCUMENT_DATE)}`, 11);
  if (data.summary?.trim()) {
    sectionHeading('Summary');
    write(data.summary, 10);
  }
  if ((data.attendees ?? []).length > 0) {
    sectionHeading('Attendees');
    (data.attendees ?? []).forEach((a, i) => write(`${i + 1}. ${a}`, 10));
  }
  if (data.agenda?.trim()) {
    sectionHeading('Agenda');
    write(data.agenda, 10);
  }
  const topics = namedTopics(data);
  if (topics.length > 0) {
    sectionHeading('Discussion Topics');
    table(
      ['#', 'Topic', 'Discussion', 'Participants', 'Outcome'],
      topics.map((t, i) => [
        String(i + 1),
        t.topic,
        cell(t.summary),
        cell((t.participants ?? []).join(', ')),
        cell(t.outcome ? topicOutcomeLabel(t.outcome) : null),
      ]),
    );
  }
  if (data.decisions.length > 0) {
    sectionHeading('Decisions');
    table(
      ['#', 'Decision', 'Owner'],
      data.decisions.map((d, i) => [String(i + 1), d.text, cell(d.owner)]),
    );
  }
  if (data.actionItems.length > 0) {
    sectionHeading('Action Items');
    table(
      ['#', 'Task', 'Owner', 'Due', 'Status'],
      data.actionItems.map((a, i) => [
        String(i + 1),
        a.task,
        cell(a.owner),
        cell(a.due_date ? formatCalendarDate(a.due_date, SHORT_DATE) : null),
        actionStatusLabel(a.status),
      ]),
    );
  }
  if (data.risks.length > 0) {
    sectionHeading('Risks & Concerns');
    table(
      ['#', 'Risk', 'Severity', 'Mitigation', 'Raised by'],
      data.risks.map((r, i) => [
        String(i + 1),
        r.description,
        severityLabel(r.severity),
        cell(r.mitigation),
        cell(r.owner),
      ]),
    );
  }
  if (data.transcript?.trim()) {
    sectionHeading('Transcript');
    write(data.transcript, 10);
  }
  writePageFooters(doc, now);
  return doc;
}

export const minutesPdfBlob = (data: ExportData, now?: Date) => buildMinutesPdf(data, now).output('blob');
