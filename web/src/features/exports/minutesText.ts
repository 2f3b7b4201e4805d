// Minutes as plain text (also the clipboard copy): 60-character rules around
// the title, each section with content framed by rules, and the footer.
import { DOCUMENT_DATE, FILE_DATE, formatCalendarDate, SHORT_DATE } from './calendarDate';
import { getExportFooter, sanitizeFileName } from './fileNames';
import { actionStatusLabel, severityLabel, topicOutcomeLabel } from './labels';
import { namedTopics, type ExportData } from './types';

const HEAVY = '='.repeat(60);
const LIGHT = '-'.repeat(60);

const present = (text: string | null | undefined): text is string => typeof text === 'string' && text.trim() !== '';

export function generateTextContent(data: ExportData, now: Date = new Date()): string {
  const lines = [HEAVY, 'MINUTES OF MEETING', HEAVY, ''];
  lines.push(`Meeting: ${data.meetingTitle}`, `Date: ${formatCalendarDate(data.meetingDate, DOCUMENT_DATE)}`, '');
  const section = (heading: string, body: string[]) => lines.push(LIGHT, heading, LIGHT, ...body, '');

  if (present(data.summary)) section('SUMMARY', [data.summary]);
  const attendees = data.attendees ?? [];
  if (attendees.length > 0)
    section(
      'ATTENDEES',
      attendees.map((name, i) => `${i + 1}. ${name}`),
    );
  if (present(data.agenda)) section('AGENDA', [data.agenda]);

  const topics = namedTopics(data);
  if (topics.length > 0) {
    section(
      'DISCUSSION TOPICS',
      topics.flatMap((topic, i) => {
        const out = [`${i + 1}. ${topic.topic}`];
        if (present(topic.summary)) out.push(`   ${topic.summary}`);
        const names = (topic.participants ?? []).filter(present);
        if (names.length > 0) out.push(`   Participants: ${names.join(', ')}`);
        if (present(topic.outcome)) out.push(`   Outcome: ${topicOutcomeLabel(topic.outcome)}`);
        return [...out, ''];
      }),
    );
  }
  if (data.decisions.length > 0) {
    section(
      'DECISIONS',
      data.decisions.flatMap((d, i) => [
        `${i + 1}. ${d.text}`,
        ...(present(d.owner) ? [`   Owner: ${d.owner}`] : []),
        '',
      ]),
    );
  }
  if (data.actionItems.length > 0) {
    section(
      'ACTION ITEMS',
      data.actionItems.flatMap((item, i) => {
        const parts: string[] = [];
        if (present(item.owner)) parts.push(`Owner: ${item.owner}`);
        if (present(item.due_date)) parts.push(`Due: ${formatCalendarDate(item.due_date, SHORT_DATE)}`);
        parts.push(`Status: ${actionStatusLabel(item.status)}`);
        return [`${i + 1}. ${item.task}`, `   ${parts.join(' | ')}`, ''];
      }),
    );
  }
  if (data.risks.length > 0) {
    section(
      'RISKS & CONCERNS',
      data.risks.flatMap((risk, i) => [
        `${i + 1}. ${risk.description}`,
        `   Severity: ${severityLabel(risk.severity)}`,
        ...(present(risk.mitigation) ? [`   Mitigation: ${risk.mitigation}`] : []),
        ...(present(risk.owner) ? [`   Raised by: ${risk.owner}`] : []),
        '',
      ]),
    );
  }
  if (present(data.transcript)) section('TRANSCRIPT', [data.transcript]);

  lines.push(HEAVY, getExportFooter(now), HEAVY);
  return lines.join('\n');
}

/** "MOM_{sanitized title}_{meeting date}.{extension}". */
export const minutesFileName = (data: ExportData, extension: string) =>
  `MOM_${sanitizeFileName(data.meetingTitle)}_${formatCalendarDate(data.meetingDate, FILE_DATE)}.${extension}`;
