// Minutes as Markdown with YAML front matter; also the note the desktop keeps
// beside the recording. Values that could break a line are made one-line, so
// no title can start a heading or a list item.
import { FILE_DATE, formatCalendarDate } from './calendarDate';
import { topicOutcomeLabel, severityLabel } from './labels';
import { minutesFileName } from './minutesText';
import { namedTopics, type MarkdownExportData } from './types';

export const TRANSCRIPT_EXCERPT_CHARS = 1500;

export const oneLine = (value: string | null | undefined) => (value ?? '').replace(/\s*[\r\n]+\s*/g, ' ').trim();

export function yamlString(value: string): string {
  const body = value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\r?\n/g, '\\n').replace(/\t/g, '\\t');
  return `"${body}"`;
}

const filled = (text: string | null | undefined): text is string => typeof text === 'string' && text.trim() !== '';

/** The first `limit` code points, and whether the text was longer. */
export function clipCodePoints(text: string, limit: number): { text: string; clipped: boolean } {
  const points = Array.from(text);
  return points.length > limit ? { text: points.slice(0, limit).join(''), clipped: true } : { text, clipped: false };
}

export function generateMarkdownContent(data: MarkdownExportData): string {
  const title = oneLine(data.meetingTitle) || 'Meeting';
  const project = oneLine(data.projectName);
  const lines = ['---', `title: ${yamlString(title)}`, `date: ${formatCalendarDate(data.meetingDate, FILE_DATE)}`];
  if (project) lines.push(`project: ${yamlString(project)}`);
  lines.push(
    'type: meeting',
    'tags: [quorvel, meeting]',
    `quorvel_id: ${yamlString(data.meetingId)}`,
    `quorvel_url: ${yamlString(data.meetingUrl)}`,
    '---',
    '',
    `# ${title}`,
  );
  const section = (heading: string, body: string[]) => {
    if (body.length > 0) lines.push('', `## ${heading}`, '', ...body);
  };

  section('Summary', filled(data.summary) ? [data.summary.trim()] : []);
  section(
    'Attendees',
    (data.attendees ?? []).filter(filled).map((name) => `- ${oneLine(name)}`),
  );
  section(
    'Discussion topics',
    namedTopics(data).flatMap((topic) => {
      const out = [`- **${oneLine(topic.topic)}**${filled(topic.summary) ? ` — ${oneLine(topic.summary)}` : ''}`];
      const names = (topic.participants ?? []).filter(filled).map(oneLine);
      if (names.length > 0) out.push(`  - Participants: ${names.join(', ')}`);
      if (filled(topic.outcome)) out.push(`  - Outcome: ${topicOutcomeLabel(topic.outcome)}`);
      return out;
    }),
  );
  section(
    'Decisions',
    data.decisions.map((d) => `- ${oneLine(d.text)}${filled(d.owner) ? ` — @${oneLine(d.owner)}` : ''}`),
  );
  section(
    'Action items',
    data.actionItems.map((item) => {
      const box = item.status === 'completed' ? '- [x] ' : '- [ ] ';
      const owner = filled(item.owner) ? ` — @${oneLine(item.owner)}` : '';
      const due = filled(item.due_date) ? ` (due ${formatCalendarDate(item.due_date, FILE_DATE)})` : '';
      return `${box}${oneLine(item.task)}${owner}${due}`;
    }),
  );
  section(
    'Risks',
    data.risks.map((risk) => {
      const severity = filled(risk.severity) ? `**${severityLabel(risk.severity)}** — ` : '';
      const mitigation = filled(risk.mitigation) ? ` Mitigation: ${oneLine(risk.mitigation)}` : '';
      const owner = filled(risk.owner) ? ` Owner: @${oneLine(risk.owner)}` : '';
      return `- ${severity}${oneLine(risk.description)}${mitigation}${owner}`;
    }),
  );
  const transcript = (data.transcript ?? '').trim();
  if (transcript !== '') {
    const excerpt = clipCodePoints(transcript, TRANSCRIPT_EXCERPT_CHARS);
    const quoted = `${excerpt.text}${excerpt.clipped ? '…' : ''}`
      .split(/\r?\n/)
      .map((line) => (line === '' ? '>' : `> ${line}`));
    section('Transcript', [`[Full transcript in Quorvel](${data.meetingUrl})`, '', ...quoted]);
  }
  return `${lines.join('\n')}\n`;
}

export const markdownFileName = (data: MarkdownExportData) => minutesFileName(data, 'md');
