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
}

export const EMPTY_FILTER: RegisterFilter = { search: '', meetingId: null, owner: null, status: null, due: 'all' };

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
export function ownerError(owner: string): string | null {
  return owner.length > OWNER_MAX_LENGTH ? 'Must be less than 200 characters' : null;
}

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
