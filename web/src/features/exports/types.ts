// The data the minutes exports read: a meeting's title and calendar date with
// its summary, attendees, agenda, transcript and reviewed items.
export interface ExportDecision {
  id: string;
  text: string;
  owner?: string | null;
}

export interface ExportActionItem {
  id: string;
  task: string;
  owner?: string | null;
  due_date?: string | null;
  status: string;
}

export interface ExportRisk {
  id: string;
  description: string;
  severity?: string | null;
  mitigation?: string | null;
  owner?: string | null;
}

export interface ExportTopic {
  id: string;
  topic: string;
  summary?: string | null;
  participants?: string[] | null;
  outcome?: string | null;
}

export interface ExportData {
  meetingTitle: string;
  /** The meeting's calendar date, "YYYY-MM-DD". */
  meetingDate: string;
  summary?: string | null;
  attendees?: string[] | null;
  agenda?: string | null;
  transcript?: string | null;
  decisions: ExportDecision[];
  actionItems: ExportActionItem[];
  risks: ExportRisk[];
  discussionTopics?: ExportTopic[];
}

export interface MarkdownExportData extends ExportData {
  meetingId: string;
  projectName?: string | null;
  /** The meeting's address in the web application. */
  meetingUrl: string;
}

/** Topics with a name, in their order: the only ones any format writes. */
export const namedTopics = (data: ExportData): ExportTopic[] =>
  (data.discussionTopics ?? []).filter((topic) => topic.topic.trim() !== '');
