// Minutes as a JSON document with every item's fields and the footer.
import { getExportFooter } from './fileNames';
import { namedTopics, type ExportData } from './types';

export function buildJsonPayload(data: ExportData, now: Date = new Date()) {
  return {
    document: 'Minutes of Meeting',
    generatedAt: now.toISOString(),
    meeting: { title: data.meetingTitle, date: data.meetingDate },
    summary: data.summary ?? null,
    attendees: data.attendees ?? [],
    agenda: data.agenda ?? null,
    decisions: data.decisions.map((d) => ({ id: d.id, text: d.text, owner: d.owner ?? null })),
    actionItems: data.actionItems.map((a) => ({
      id: a.id,
      task: a.task,
      owner: a.owner ?? null,
      dueDate: a.due_date ?? null,
      status: a.status,
    })),
    risks: data.risks.map((r) => ({
      id: r.id,
      description: r.description,
      severity: r.severity ?? null,
      mitigation: r.mitigation ?? null,
      owner: r.owner ?? null,
    })),
    discussionTopics: namedTopics(data).map((t) => ({
      id: t.id,
      topic: t.topic,
      summary: t.summary ?? null,
      participants: t.participants ?? [],
      outcome: t.outcome ?? null,
    })),
    transcript: data.transcript ?? null,
    exportedBy: getExportFooter(now),
  };
}
