// A tabular export as an A4 PDF: title, project, summary lines and one
// striped table per section, "{footer} | Page {i} of {n}" on every page.
// Loaded on first use.
import { jsPDF } from 'jspdf';
import autoTable from 'jspdf-autotable';
import { writePageFooters } from './minutesPdf';
import type { TabularExport } from './tables';

const MARGIN = 20;

export function buildTablesPdf(data: TabularExport, now: Date = new Date()): jsPDF {
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' });
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();
  let y = MARGIN;
  doc.setFont('helvetica', 'bold').setFontSize(18);
  doc.text(data.title, width / 2, y, { align: 'center' });
  y += 8;
  doc.setFont('helvetica', 'normal').setFontSize(11);
  if (data.projectName) {
    doc.text(data.projectName, width / 2, y, { align: 'center' });
    y += 7;
  }
  for (const [label, value] of data.summary) {
    doc.text(`${label}: ${String(value ?? '-')}`, MARGIN, y);
    y += 5;
    if (y > height - MARGIN) {
      doc.addPage();
      y = MARGIN;
    }
  }
  for (const table of data.tables) {
    y += 4;
    if (y > height - MARGIN - 10) {
      doc.addPage();
      y = MARGIN;
    }
    doc.setFont('helvetica', 'bold').setFontSize(13);
    doc.text(table.heading, MARGIN, y);
    autoTable(doc, {
      startY: y + 3,
      margin: { left: MARGIN, right: MARGIN, bottom: MARGIN },
      head: [[...table.headers]],
      body: table.rows.map((row) => table.headers.map((_, c) => String(row[c] ?? '—') || '—')),
      theme: 'striped',
      styles: { font: 'helvetica', fontSize: 8 },
      headStyles: { fillColor: [64, 64, 64], fontStyle: 'bold', fontSize: 9 },
    });
    y = (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY + 4;
  }
  writePageFooters(doc, now);
  return doc;
}

export const tablesPdfBlob = (data: TabularExport, now?: Date) => buildTablesPdf(data, now).output('blob');
