// The stored draft document (`project_drafts.content`), read through the
// same coercion the backend applies when it writes one, so a malformed row
// shows as an empty or shortened draft instead of breaking the drafts view.
import { asRow, key, text, textList } from './read';

export interface DraftCitation {
  meeting_id: string;
  quote?: string;
}
export interface DraftItem {
  text: string;
  citations: DraftCitation[];
}
export interface DraftSection {
  heading: string;
  items: DraftItem[];
}
export interface DraftQuestion {
  text: string;
  why: string;
}
export interface DraftCoverage {
  meetings_used: number;
  meetings_reviewed: number;
}
export interface DraftDocument {
  title: string;
  sections: DraftSection[];
  open_questions: DraftQuestion[];
  coverage?: DraftCoverage;
}

export const DRAFT_TYPE_LABELS = {
  prd: 'Product requirements (PRD)',
  user_stories: 'User stories',
  feedback_digest: 'Feedback digest',
  stakeholder_update: 'Stakeholder update',
  meeting_brief: 'Agenda for the next meeting',
} as const;
export type DraftType = keyof typeof DRAFT_TYPE_LABELS;

type Loose = Record<string, unknown>;
const isObject = (v: unknown): v is Loose => typeof v === 'object' && v !== null && !Array.isArray(v);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function trimmedText(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function citationsOf(value: unknown): DraftCitation[] {
  const seen = new Set<string>();
  const out: DraftCitation[] = [];
  for (const c of list(value)) {
    if (!isObject(c)) continue;
    const meetingId = trimmedText(c.meeting_id);
    if (!meetingId || seen.has(meetingId)) continue;
    seen.add(meetingId);
    const quote = trimmedText(c.quote);
    out.push(quote ? { meeting_id: meetingId, quote } : { meeting_id: meetingId });
  }
  return out;
}

function itemOf(value: unknown): DraftItem | null {
  if (typeof value === 'string') return value.trim() ? { text: value.trim(), citations: [] } : null;
  if (!isObject(value)) return null;
  const itemText = trimmedText(value.text);
  return itemText ? { text: itemText, citations: citationsOf(value.citations) } : null;
}

function sectionOf(value: unknown): DraftSection | null {
  if (!isObject(value)) return null;
  const items = list(value.items)
    .map(itemOf)
    .filter((i): i is DraftItem => i !== null);
  if (items.length === 0) return null;
  return { heading: trimmedText(value.heading) || 'Untitled section', items };
}

function questionOf(value: unknown): DraftQuestion | null {
  if (typeof value === 'string') return value.trim() ? { text: value.trim(), why: '' } : null;
  if (!isObject(value)) return null;
  const questionText = trimmedText(value.text);
  return questionText ? { text: questionText, why: trimmedText(value.why) } : null;
}

function coverageOf(value: unknown): DraftCoverage | undefined {
  if (!isObject(value)) return undefined;
  const { meetings_used: used, meetings_reviewed: reviewed } = value;
  if (!Number.isInteger(used) || !Number.isInteger(reviewed)) return undefined;
  const u = used as number;
  const r = reviewed as number;
  return u >= 0 && u <= r ? { meetings_used: u, meetings_reviewed: r } : undefined;
}

function parsedIfText(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return null;
  }
}

export function coerceDraftDocument(value: unknown): DraftDocument {
  const parsed = parsedIfText(value);
  const doc = isObject(parsed) ? parsed : {};
  const coverage = coverageOf(doc.coverage);
  return {
    title: trimmedText(doc.title) || 'Draft',
    sections: list(doc.sections)
      .map(sectionOf)
      .filter((s): s is DraftSection => s !== null),
    open_questions: list(doc.open_questions)
      .map(questionOf)
      .filter((q): q is DraftQuestion => q !== null),
    ...(coverage ? { coverage } : {}),
  };
}

/** "the {used} most recent of {reviewed} reviewed meetings", when not all were used. */
export function coverageNote(coverage: DraftCoverage | undefined): string | null {
  if (!coverage || coverage.meetings_used >= coverage.meetings_reviewed) return null;
  return `the ${coverage.meetings_used} most recent of ${coverage.meetings_reviewed} reviewed meetings`;
}

export interface ProjectDraftRow {
  id: string;
  draft_type: string;
  content: DraftDocument;
  meeting_ids: string[];
  created_at: string;
}

export function decodeProjectDraft(value: unknown): ProjectDraftRow {
  const row = asRow('project_drafts', value);
  return {
    id: key('project_drafts', row, 'id'),
    draft_type: text(row, 'draft_type') ?? '',
    content: coerceDraftDocument(row.content),
    meeting_ids: textList(row, 'meeting_ids'),
    created_at: text(row, 'created_at') ?? '',
  };
}
