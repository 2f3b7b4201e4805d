// The project's registers of decisions, action items and risks: the action
// items' order, the shared filter bar's rules and the option labels.
import type { ActionItemRow } from '../../backend';
import { daysPast } from '../../lib/calendarDates';

export const ACTION_STATUS_OPTIONS = [
  ['pending', 'Pending'],
  ['in_progress', 'In Progress'],
  ['blocked', 'Blocked'],
  ['completed', 'Done'],
  ['cancelled', 'Cancelled'],
] as const;

export const RISK_SEVERITY_OPTIONS = [
  ['low', 'Low'],
  ['medium', 'Medium'],
  ['high', 'High'],
  ['critical', 'Critical'],
] as const;

export const RISK_STATUS_OPTIONS = [
  ['open', 'Open'],
  ['mitigated', 'Mitigated'],
  ['closed', 'Closed'],
] as const;

/** The statuses the filter bar offers per register; decisions have none. */
const STATUS_OPTIONS: Record<RegisterKind, readonly (readonly [string, string])[]> = {
  action_items: ACTION_STATUS_OPTIONS,
  risks: RISK_STATUS_OPTIONS,
  decisions: [],
};

/** A status the register does not know is shown as itself. */
export function actionStatusLabel(status: string): string {
  return ACTION_STATUS_OPTIONS.find(([value]) => value === status)?.[1] ?? status;
}

export const isClosedStatus = (status: string) => status === 'completed' || status === 'cancelled';

type Dated = Pick<ActionItemRow, 'status' | 'due_date'>;

/** Open first; dated before undated; overdue, then due within 7 days; then by date. */
export function sortActionItems<T extends Dated>(items: readonly T[], now: Date): T[] {
  const rank = (item: T) => {
    const past = daysPast(item.due_date, now);
    return [
      isClosedStatus(item.status) ? 1 : 0,
      past === null ? 1 : 0,
      past !== null && past > 0 ? 0 : 1,
      past !== null && past <= 0 && past >= -7 ? 0 : 1,
    ];
  };
  return items
    .map((item, index) => ({ item, index, key: rank(item) }))
    .sort((a, b) => {
      for (let i = 0; i < a.key.length; i++) {
        const d = (a.key[i] ?? 0) - (b.key[i] ?? 0);
        if (d !== 0) return d;
      }
      const dates = (a.item.due_date ?? '').localeCompare(b.item.due_date ?? '');
      return dates !== 0 ? dates : a.index - b.index;
    })
    .map(({ item }) => item);
}

export type DueFilter = 'all' | 'overdue' | 'this_week' | 'no_date';

export interface RegisterFilter {
  search: string;
  meetingId: string | null;
  owner: string | null;
  status: string | null;
  due: DueFilter;
  /** Shows the items under their meetings. */
  groupByMeeting: boolean;
}

export const EMPTY_FILTER: RegisterFilter = {
  search: '',
  meetingId: null,
  owner: null,
  status: null,
  due: 'all',
  groupByMeeting: false,
};

export interface Filterable {
  text: string;
  meetingId: string;
  owner: string | null;
  status?: string | null;
  due_date?: string | null;
}

/** Overdue: before today; this week: from today up to 7 days on; no date. */
export function matchesDue(due: DueFilter, dueDate: string | null | undefined, now: Date): boolean {
  if (due === 'all') return true;
  const past = daysPast(dueDate, now);
  if (due === 'no_date') return past === null;
  if (past === null) return false;
  return due === 'overdue' ? past > 0 : past <= 0 && past >= -7;
}

export interface FilterChoices {
  meetings: { id: string; title: string }[];
  owners: string[];
  /** Value and label; a status the register does not know is offered as itself. */
  statuses: (readonly [string, string])[];
}

/** The choices of the filter bar's meeting, owner and status menus, from the register's own items. */
export function filterChoices(
  kind: RegisterKind,
  items: readonly (Filterable & { meetingTitle: string })[],
): FilterChoices {
  const meetings = new Map<string, string>();
  const owners = new Set<string>();
  const known: readonly (readonly [string, string])[] = STATUS_OPTIONS[kind];
  const statuses = [...known];
  for (const item of items) {
    if (!meetings.has(item.meetingId)) meetings.set(item.meetingId, item.meetingTitle);
    if (item.owner) owners.add(item.owner);
    if (item.status && !statuses.some(([value]) => value === item.status)) statuses.push([item.status, item.status]);
  }
  return {
    meetings: [...meetings].map(([id, title]) => ({ id, title: title || 'Meeting' })),
    owners: [...owners].sort((a, b) => a.localeCompare(b)),
    statuses,
  };
}

/** Items under their meeting, meetings in the order their first item is shown. */
export function groupByMeeting<T extends { meetingId: string; meetingTitle: string }>(
  items: readonly T[],
): { meetingId: string; title: string; items: T[] }[] {
  const groups = new Map<string, { meetingId: string; title: string; items: T[] }>();
  for (const item of items) {
    const group = groups.get(item.meetingId);
    if (group) group.items.push(item);
    else groups.set(item.meetingId, { meetingId: item.meetingId, title: item.meetingTitle, items: [item] });
  }
  return [...groups.values()];
}

export function matchesFilter(item: Filterable, filter: RegisterFilter, now: Date): boolean {
  const search = filter.search.trim().toLowerCase();
  if (search && !item.text.toLowerCase().includes(search)) return false;
  if (filter.meetingId && item.meetingId !== filter.meetingId) return false;
  if (filter.owner && (item.owner ?? '') !== filter.owner) return false;
  if (filter.status && (item.status ?? '') !== filter.status) return false;
  return matchesDue(filter.due, item.due_date, now);
}

/**
 * The Reviewed section opens by itself once nothing unreviewed is left, until
 * the user toggles it; from then on it stays as they set it.
 */
export function reviewedSectionOpen(unreviewedCount: number, userChoice: boolean | null): boolean {
  return userChoice ?? unreviewedCount === 0;
}

/** The fields a confirmed edit of a reviewed item clears. */
export const CLEARED_REVIEW = {
  reviewed: false,
  reviewed_at: null,
  reviewed_by: null,
  reviewed_in_meeting_id: null,
} as const;

/** Ids whose review marks a bulk edit clears: all selected ones once any of them was reviewed. */
export function bulkClearsReview(selected: readonly { reviewed: boolean }[]): boolean {
  return selected.some((item) => item.reviewed);
}

export const OWNER_MAX_LENGTH = 200;
/** The register's free-text fields besides the item's own text. */
export type TextField = 'owner' | 'approver' | 'mitigation';
const TEXT_LIMITS: Record<TextField, number> = { owner: OWNER_MAX_LENGTH, approver: OWNER_MAX_LENGTH, mitigation: 500 };

/** The error text for a value too long for its field, or null. */
export function fieldError(field: TextField, value: string): string | null {
  const limit = TEXT_LIMITS[field];
  return value.length > limit ? `Must be less than ${limit} characters` : null;
}

export const ownerError = (owner: string) => fieldError('owner', owner);

export type RegisterKind = 'decisions' | 'action_items' | 'risks';
export type BulkField = 'status' | 'owner' | 'due_date';

/** What a bulk edit says when it worked and when it failed. */
export function bulkTexts(kind: RegisterKind, field: BulkField, n: number): { success: string; failure: string } {
  if (kind === 'action_items') {
    const success =
      field === 'owner'
        ? `Reassigned ${n} items`
        : field === 'due_date'
          ? `Updated due date for ${n} items`
          : `Updated ${n} items`;
    return { success, failure: "Couldn't update the action items" };
  }
  const noun = kind === 'decisions' ? 'decisions' : 'risks';
  return { success: `Reassigned ${n} ${noun}`, failure: `Couldn't update the ${noun}` };
}
