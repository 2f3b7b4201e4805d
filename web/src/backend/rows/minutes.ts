// Rows of a meeting's minutes and what hangs off them: `transcripts`,
// `mom_documents`, `decisions`, `action_items`, `risks`, `discussion_topics`,
// `meeting_speakers`, `transcript_segments` and `content_variants`.
import { asRow, flag, keyedRow, num, readColumns, text, textList, textOr, type Row } from './read';

export interface TranscriptRow {
  id: string;
  meeting_id: string;
  content: string;
  edited: boolean;
  edited_at: string | null;
  has_segments: boolean;
}

export type ConfidenceLevel = 'high' | 'medium' | 'low';
export const MINUTES_SECTIONS = ['summary', 'attendees', 'decisions', 'action_items', 'risks', 'discussions'] as const;
export type MinutesSection = (typeof MINUTES_SECTIONS)[number];

export interface MinutesRow {
  id: string;
  meeting_id: string;
  summary: string | null;
  attendees: string[];
  agenda: string[];
  version: number;
  is_reviewed: boolean;
  confidence: Record<MinutesSection, { level: ConfidenceLevel | null; percentage: number | null }>;
  recap_script: string | null;
  recap_audio_path: string | null;
  recap_status: string | null;
  recap_error: string | null;
  recap_duration_seconds: number | null;
  recap_word_count: number | null;
  recap_generated_at: string | null;
}

interface Reviewed {
  reviewed: boolean;
  reviewed_at: string | null;
  reviewed_by: string | null;
  reviewed_in_meeting_id: string | null;
  /** Title of the meeting the item was reviewed in, when read with it. */
  reviewed_in_meeting_title: string | null;
  /** 0-100, or null when the model gave none. */
  confidence: number | null;
  created_at: string;
}

export interface DecisionRow extends Reviewed {
  id: string;
  mom_id: string;
  text: string;
  owner: string | null;
  approver: string | null;
  decision_date: string | null;
  impacted_area: string | null;
  prior_decision_id: string | null;
}

export interface ActionItemRow extends Reviewed {
  id: string;
  mom_id: string;
  task: string;
  owner: string | null;
  due_date: string | null;
  /** As stored: a status the page does not know is kept and shown as itself. */
  status: string;
}

export interface RiskRow extends Reviewed {
  id: string;
  mom_id: string;
  description: string;
  severity: string;
  probability: string | null;
  mitigation: string | null;
  owner: string | null;
  status: string;
  is_resolved: boolean;
  resolved_at: string | null;
}

export interface TopicRow {
  id: string;
  mom_id: string;
  topic: string;
  summary: string | null;
  participants: string[];
  outcome: string;
  confidence: number | null;
}

export interface SpeakerRow {
  id: string;
  speaker_label: string;
  display_name: string | null;
  speaker_order: number;
  color: string | null;
  speaking_time_seconds: number;
  turn_count: number;
  is_user_labeled: boolean;
}

export interface SegmentRow {
  id: string;
  meeting_speaker_id: string | null;
  segment_text: string;
  start_seconds: number | null;
  end_seconds: number | null;
  sequence_order: number;
  word_count: number;
}

export interface VariantRow {
  id: string;
  parent_type: string;
  parent_id: string;
  variant_type: string;
  content: string;
  target_language: string | null;
  source_language: string | null;
  tone: string | null;
  source_hash: string | null;
  is_active: boolean;
  processing_state: string | null;
  created_at: string;
}

const CONFIDENCE_WORDS: Record<string, number> = { high: 90, medium: 65, low: 35 };

/** A confidence as 0-100: numbers as they are, the words high/medium/low as their usual share. */
function confidence(row: Row, column: string): number | null {
  const n = num(row, column);
  if (n !== null) return Math.max(0, Math.min(100, n));
  const word = text(row, column);
  return word !== null && word in CONFIDENCE_WORDS ? (CONFIDENCE_WORDS[word] ?? null) : null;
}

function reviewedFields(row: Row): Reviewed {
  const inMeeting = row.reviewed_in_meeting;
  return {
    reviewed: flag(row, 'reviewed'),
    reviewed_at: text(row, 'reviewed_at'),
    reviewed_by: text(row, 'reviewed_by'),
    reviewed_in_meeting_id: text(row, 'reviewed_in_meeting_id'),
    reviewed_in_meeting_title:
      typeof inMeeting === 'object' && inMeeting !== null ? text(inMeeting as Row, 'title') : null,
    confidence: confidence(row, 'confidence'),
    created_at: textOr(row, 'created_at', ''),
  };
}

const level = (row: Row, column: string): ConfidenceLevel | null => {
  const v = text(row, column);
  return v === 'high' || v === 'medium' || v === 'low' ? v : null;
};

export function decodeTranscript(value: unknown): TranscriptRow {
  const { row, id, meeting_id } = keyedRow('transcripts', value, ['id', 'meeting_id']);
  return {
    id,
    meeting_id,
    content: textOr(row, 'content', ''),
    edited: flag(row, 'edited'),
    edited_at: text(row, 'edited_at'),
    has_segments: flag(row, 'has_segments'),
  };
}

export function decodeMinutes(value: unknown): MinutesRow {
  const { row, id, meeting_id } = keyedRow('mom_documents', value, ['id', 'meeting_id']);
  const confidenceOf = {} as MinutesRow['confidence'];
  for (const section of MINUTES_SECTIONS) {
    confidenceOf[section] = {
      level: level(row, `${section}_confidence`),
      percentage: num(row, `${section}_confidence_percentage`),
    };
  }
  const version = num(row, 'version');
  return {
    id,
    meeting_id,
    summary: text(row, 'summary'),
    attendees: textList(row, 'attendees'),
    agenda: textList(row, 'agenda'),
    version: version !== null && version >= 1 ? Math.trunc(version) : 1,
    is_reviewed: flag(row, 'is_reviewed'),
    confidence: confidenceOf,
    ...readColumns(row, text, [
      'recap_script',
      'recap_audio_path',
      'recap_status',
      'recap_error',
      'recap_generated_at',
    ]),
    ...readColumns(row, num, ['recap_duration_seconds', 'recap_word_count']),
  };
}

export function decodeDecision(value: unknown): DecisionRow {
  const { row, id, mom_id } = keyedRow('decisions', value, ['id', 'mom_id']);
  return {
    ...reviewedFields(row),
    id,
    mom_id,
    text: textOr(row, 'text', ''),
    ...readColumns(row, text, ['owner', 'approver', 'decision_date', 'impacted_area', 'prior_decision_id']),
  };
}

export function decodeActionItem(value: unknown): ActionItemRow {
  const { row, id, mom_id } = keyedRow('action_items', value, ['id', 'mom_id']);
  return {
    ...reviewedFields(row),
    id,
    mom_id,
    task: textOr(row, 'task', ''),
    ...readColumns(row, text, ['owner', 'due_date']),
    status: textOr(row, 'status', 'pending'),
  };
}

export function decodeRisk(value: unknown): RiskRow {
  const { row, id, mom_id } = keyedRow('risks', value, ['id', 'mom_id']);
  return {
    ...reviewedFields(row),
    id,
    mom_id,
    description: textOr(row, 'description', ''),
    severity: textOr(row, 'severity', 'medium'),
    ...readColumns(row, text, ['probability', 'mitigation', 'owner', 'resolved_at']),
    status: textOr(row, 'status', 'open'),
    is_resolved: flag(row, 'is_resolved'),
  };
}

export function decodeTopic(value: unknown): TopicRow {
  const { row, id, mom_id } = keyedRow('discussion_topics', value, ['id', 'mom_id']);
  return {
    id,
    mom_id,
    topic: textOr(row, 'topic', ''),
    summary: text(row, 'summary'),
    participants: textList(row, 'participants'),
    outcome: textOr(row, 'outcome', 'open'),
    confidence: confidence(row, 'confidence'),
  };
}

export function decodeSpeaker(value: unknown): SpeakerRow {
  const { row, id } = keyedRow('meeting_speakers', value, ['id']);
  return {
    id,
    speaker_label: textOr(row, 'speaker_label', ''),
    display_name: text(row, 'display_name'),
    speaker_order: num(row, 'speaker_order') ?? 0,
    color: text(row, 'color'),
    speaking_time_seconds: num(row, 'speaking_time_seconds') ?? 0,
    turn_count: num(row, 'turn_count') ?? 0,
    is_user_labeled: flag(row, 'is_user_labeled'),
  };
}

/** A name the project has met in its meetings (`project_speakers`). */
export interface ProjectSpeakerRow {
  name: string;
  role: string | null;
  meeting_count: number;
}

export function decodeProjectSpeaker(value: unknown): ProjectSpeakerRow {
  const row = asRow('project_speakers', value);
  return { name: textOr(row, 'name', ''), role: text(row, 'role'), meeting_count: num(row, 'meeting_count') ?? 0 };
}

export function decodeSegment(value: unknown): SegmentRow {
  const { row, id } = keyedRow('transcript_segments', value, ['id']);
  return {
    id,
    meeting_speaker_id: text(row, 'meeting_speaker_id'),
    segment_text: textOr(row, 'segment_text', ''),
    ...readColumns(row, num, ['start_seconds', 'end_seconds']),
    sequence_order: num(row, 'sequence_order') ?? 0,
    word_count: num(row, 'word_count') ?? 0,
  };
}

export function decodeVariant(value: unknown): VariantRow {
  const { row, id } = keyedRow('content_variants', value, ['id']);
  const orEmpty = (r: Row, column: string) => textOr(r, column, '');
  return {
    id,
    ...readColumns(row, orEmpty, ['parent_type', 'parent_id', 'variant_type', 'content']),
    ...readColumns(row, text, ['target_language', 'source_language', 'tone', 'source_hash', 'processing_state']),
    is_active: flag(row, 'is_active'),
    created_at: textOr(row, 'created_at', ''),
  };
}
