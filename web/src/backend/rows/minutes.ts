// Rows of a meeting's minutes and what hangs off them: `transcripts`,
// `mom_documents`, `decisions`, `action_items`, `risks`, `discussion_topics`,
// `meeting_speakers`, `transcript_segments` and `content_variants`.
import { asRow, flag, key, num, text, textList, textOr, type Row } from './read';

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
  const row = asRow('transcripts', value);
  return {
    id: key('transcripts', row, 'id'),
    meeting_id: key('transcripts', row, 'meeting_id'),
    content: textOr(row, 'content', ''),
    edited: flag(row, 'edited'),
    edited_at: text(row, 'edited_at'),
    has_segments: flag(row, 'has_segments'),
  };
}

export function decodeMinutes(value: unknown): MinutesRow {
  const row = asRow('mom_documents', value);
  const confidenceOf = {} as MinutesRow['confidence'];
  for (const section of MINUTES_SECTIONS) {
    confidenceOf[section] = {
      level: level(row, `${section}_confidence`),
      percentage: num(row, `${section}_confidence_percentage`),
    };
  }
  const version = num(row, 'version');
  return {
    id: key('mom_documents', row, 'id'),
    meeting_id: key('mom_documents', row, 'meeting_id'),
    summary: text(row, 'summary'),
    attendees: textList(row, 'attendees'),
    agenda: textList(row, 'agenda'),
    version: version !== null && version >= 1 ? Math.trunc(version) : 1,
    is_reviewed: flag(row, 'is_reviewed'),
    confidence: confidenceOf,
    recap_script: text(row, 'recap_script'),
    recap_audio_path: text(row, 'recap_audio_path'),
    recap_status: text(row, 'recap_status'),
    recap_error: text(row, 'recap_error'),
    recap_duration_seconds: num(row, 'recap_duration_seconds'),
    recap_word_count: num(row, 'recap_word_count'),
    recap_generated_at: text(row, 'recap_generated_at'),
  };
}

export function decodeDecision(value: unknown): DecisionRow {
  const row = asRow('decisions', value);
  return {
    ...reviewedFields(row),
    id: key('decisions', row, 'id'),
    mom_id: key('decisions', row, 'mom_id'),
    text: textOr(row, 'text', ''),
    owner: text(row, 'owner'),
    approver: text(row, 'approver'),
    decision_date: text(row, 'decision_date'),
    impacted_area: text(row, 'impacted_area'),
    prior_decision_id: text(row, 'prior_decision_id'),
  };
}

export function decodeActionItem(value: unknown): ActionItemRow {
  const row = asRow('action_items', value);
  return {
    ...reviewedFields(row),
    id: key('action_items', row, 'id'),
    mom_id: key('action_items', row, 'mom_id'),
    task: textOr(row, 'task', ''),
    owner: text(row, 'owner'),
    due_date: text(row, 'due_date'),
    status: textOr(row, 'status', 'pending'),
  };
}

export function decodeRisk(value: unknown): RiskRow {
  const row = asRow('risks', value);
  return {
    ...reviewedFields(row),
    id: key('risks', row, 'id'),
    mom_id: key('risks', row, 'mom_id'),
    description: textOr(row, 'description', ''),
    severity: textOr(row, 'severity', 'medium'),
    probability: text(row, 'probability'),
    mitigation: text(row, 'mitigation'),
    owner: text(row, 'owner'),
    status: textOr(row, 'status', 'open'),
    is_resolved: flag(row, 'is_resolved'),
    resolved_at: text(row, 'resolved_at'),
  };
}

export function decodeTopic(value: unknown): TopicRow {
  const row = asRow('discussion_topics', value);
  return {
    id: key('discussion_topics', row, 'id'),
    mom_id: key('discussion_topics', row, 'mom_id'),
    topic: textOr(row, 'topic', ''),
    summary: text(row, 'summary'),
    participants: textList(row, 'participants'),
    outcome: textOr(row, 'outcome', 'open'),
    confidence: confidence(row, 'confidence'),
  };
}

export function decodeSpeaker(value: unknown): SpeakerRow {
  const row = asRow('meeting_speakers', value);
  return {
    id: key('meeting_speakers', row, 'id'),
    speaker_label: textOr(row, 'speaker_label', ''),
    display_name: text(row, 'display_name'),
    speaker_order: num(row, 'speaker_order') ?? 0,
    color: text(row, 'color'),
    speaking_time_seconds: num(row, 'speaking_time_seconds') ?? 0,
    turn_count: num(row, 'turn_count') ?? 0,
    is_user_labeled: flag(row, 'is_user_labeled'),
  };
}

export function decodeSegment(value: unknown): SegmentRow {
  const row = asRow('transcript_segments', value);
  return {
    id: key('transcript_segments', row, 'id'),
    meeting_speaker_id: text(row, 'meeting_speaker_id'),
    segment_text: textOr(row, 'segment_text', ''),
    start_seconds: num(row, 'start_seconds'),
    end_seconds: num(row, 'end_seconds'),
    sequence_order: num(row, 'sequence_order') ?? 0,
    word_count: num(row, 'word_count') ?? 0,
  };
}

export function decodeVariant(value: unknown): VariantRow {
  const row = asRow('content_variants', value);
  return {
    id: key('content_variants', row, 'id'),
    parent_type: textOr(row, 'parent_type', ''),
    parent_id: textOr(row, 'parent_id', ''),
    variant_type: textOr(row, 'variant_type', ''),
    content: textOr(row, 'content', ''),
    target_language: text(row, 'target_language'),
    source_language: text(row, 'source_language'),
    tone: text(row, 'tone'),
    source_hash: text(row, 'source_hash'),
    is_active: flag(row, 'is_active'),
    processing_state: text(row, 'processing_state'),
    created_at: textOr(row, 'created_at', ''),
  };
}
