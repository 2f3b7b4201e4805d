// What the meeting page shows about where a meeting stands: the progress
// steps, the stuck-generation clock, the temporary-meeting countdown, the
// confidence labels and the option labels.
import type { ConfidenceLevel } from '../../backend';

export const MEETING_TYPES = [
  ['standup', 'Standup'],
  ['sprint_planning', 'Sprint Planning'],
  ['retrospective', 'Retrospective'],
  ['review', 'Review'],
  ['brainstorm', 'Brainstorm'],
  ['one_on_one', 'One-on-One'],
  ['all_hands', 'All Hands'],
  ['live_recording', 'Live Recording'],
  ['other', 'Other'],
] as const;
export type MeetingType = (typeof MEETING_TYPES)[number][0];

/** The list's type label: any value outside the choosable types shows "Other". */
export function meetingTypeLabel(type: string | null): string {
  if (type === 'live_recording') return 'Other';
  return MEETING_TYPES.find(([v]) => v === type)?.[1] ?? 'Other';
}

export function meetingStatusLabel(status: string): string {
  return { processing: 'Processing', review: 'Ready for Review', confirmed: 'Confirmed' }[status] ?? 'Draft';
}

export const ITEM_STATUS_OPTIONS = [
  ['pending', 'Pending'],
  ['in_progress', 'In Progress'],
  ['completed', 'Completed'],
  ['cancelled', 'Cancelled'],
] as const;
/** A status set elsewhere (the register's "blocked", or anything newer) is shown as itself. */
export function itemStatusOptions(current: string): (readonly [string, string])[] {
  const known = ITEM_STATUS_OPTIONS.some(([v]) => v === current);
  const label = current === 'blocked' ? 'Blocked' : current;
  return known ? [...ITEM_STATUS_OPTIONS] : [...ITEM_STATUS_OPTIONS, [current, label] as const];
}

/** Risk severities; a new risk starts at medium. */
export const RISK_SEVERITIES = [
  ['low', 'Low'],
  ['medium', 'Medium'],
  ['high', 'High'],
  ['critical', 'Critical'],
] as const;

export const TOPIC_OUTCOMES = [
  ['open', 'Open'],
  ['tabled', 'Tabled'],
  ['resolved', 'Resolved'],
  ['needs_followup', 'Needs Follow-up'],
] as const;

const SECTION_CONFIDENCE: Record<ConfidenceLevel, [string, number]> = {
  high: ['High', 85],
  medium: ['Medium', 60],
  low: ['Low', 35],
};
export function sectionConfidenceBadge(level: ConfidenceLevel | null, percentage: number | null): string | null {
  if (!level) return null;
  const [label, fallback] = SECTION_CONFIDENCE[level];
  return `${label} confidence (${Math.round(percentage ?? fallback)}%)`;
}

export function itemConfidenceLabel(confidence: number): string {
  if (confidence >= 80) return 'Explicitly stated';
  if (confidence >= 50) return 'Strongly implied';
  return 'Inferred from context';
}

export type StepName = 'Transcript' | 'Generate Minutes' | 'Review & Edit' | 'Confirm';
export function progressSteps(state: {
  transcript: string | null;
  hasMinutes: boolean;
  itemCount: number;
  reviewed: boolean;
}): { steps: { name: StepName; done: boolean }[]; current: StepName | null } {
  const steps: { name: StepName; done: boolean }[] = [
    { name: 'Transcript', done: !!state.transcript?.trim() },
    { name: 'Generate Minutes', done: state.hasMinutes },
    { name: 'Review & Edit', done: state.hasMinutes && state.itemCount > 0 },
    { name: 'Confirm', done: state.reviewed },
  ];
  return { steps, current: steps.find((s) => !s.done)?.name ?? null };
}

export const STALE_AFTER_MINUTES = 7;
export const AUTO_RESET_AFTER_MINUTES = 10;
export const PROCESSING_TICK_MS = 30_000;

/** Whole minutes and the elapsed text since processing started; null when the start is unreadable. */
export function processingElapsed(startedAt: string | null, now: number): { minutes: number; text: string } | null {
  const start = startedAt ? Date.parse(startedAt) : NaN;
  if (Number.isNaN(start)) return null;
  const seconds = Math.max(0, Math.floor((now - start) / 1000));
  const text =
    seconds < 60
      ? `${seconds}s`
      : seconds < 3600
        ? `${Math.floor(seconds / 60)}m ${seconds % 60}s`
        : `${Math.floor(seconds / 3600)}h ${Math.floor((seconds % 3600) / 60)}m`;
  return { minutes: Math.floor((now - start) / 60_000), text };
}

export const TEMPORARY_MEETING_HOURS = 24;
export function isTemporary(m: { is_temporary: boolean; expires_at: string | null }): boolean {
  return m.is_temporary && !!m.expires_at;
}
export function temporaryCountdown(expiresAt: string | null, now: number): string {
  const end = expiresAt ? Date.parse(expiresAt) : NaN;
  if (Number.isNaN(end) || end <= now) return 'Deleting soon';
  const minutes = Math.ceil((end - now) / 60_000);
  return end - now < 3_600_000 ? `Deleted in ${minutes} min` : `Deleted in ${Math.floor(minutes / 60)} h`;
}

/** Texts of other platforms' builds name "this computer" here. */
export const ON_DEVICE_TRANSCRIBED = 'Transcribed on this computer';
