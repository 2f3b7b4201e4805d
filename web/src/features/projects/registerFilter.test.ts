// @vitest-environment node
// The register filter bar's rules besides the due dates (those run in two
// time zones in dateRules.tz.test.ts): each option narrows, options combine,
// the menus offer what the register holds, and grouping keeps the shown order.
import { describe, expect, it } from 'vitest';
import { EMPTY_FILTER, filterChoices, groupByMeeting, matchesFilter, type RegisterFilter } from './registers';

const now = new Date(2026, 11, 16, 12);
const items = [
  { id: 'a', text: 'Ship the Beta', owner: 'Ana', status: 'pending', meetingId: 'm1', meetingTitle: 'Kick-off' },
  { id: 'b', text: 'Write release notes', owner: 'Bo', status: 'blocked', meetingId: 'm2', meetingTitle: 'Sync' },
  { id: 'c', text: 'Book the venue', owner: null, status: 'on_hold', meetingId: 'm1', meetingTitle: 'Kick-off' },
  { id: 'd', text: 'shipping labels', owner: 'Ana', status: 'completed', meetingId: 'm2', meetingTitle: 'Sync' },
];

describe('register filter', () => {
  it.each<[string, Partial<RegisterFilter>, string[]]>([
    ['no filter', {}, ['a', 'b', 'c', 'd']],
    ['search ignores case and surrounding blanks', { search: '  SHIP ' }, ['a', 'd']],
    ['search in the text only, never the owner', { search: 'ana' }, []],
    ['meeting', { meetingId: 'm1' }, ['a', 'c']],
    ['owner', { owner: 'Ana' }, ['a', 'd']],
    ['status', { status: 'blocked' }, ['b']],
    ['a status the register does not know', { status: 'on_hold' }, ['c']],
    ['options combine', { search: 'ship', meetingId: 'm2', owner: 'Ana' }, ['d']],
    ['no date keeps undated items', { due: 'no_date' }, ['a', 'b', 'c', 'd']],
    ['overdue drops undated items', { due: 'overdue' }, []],
  ])('%s', (_name, change, expected) => {
    const filter = { ...EMPTY_FILTER, ...change };
    expect(items.filter((i) => matchesFilter(i, filter, now)).map((i) => i.id)).toEqual(expected);
  });

  it('offers the meetings in order of appearance, the owners sorted, and every status with unknown ones as themselves', () => {
    const choices = filterChoices('action_items', items);
    expect(choices.meetings).toEqual([
      { id: 'm1', title: 'Kick-off' },
      { id: 'm2', title: 'Sync' },
    ]);
    expect(choices.owners).toEqual(['Ana', 'Bo']);
    expect(choices.statuses).toEqual([
      ['pending', 'Pending'],
      ['in_progress', 'In Progress'],
      ['blocked', 'Blocked'],
      ['completed', 'Done'],
      ['cancelled', 'Cancelled'],
      ['on_hold', 'on_hold'],
    ]);
    expect(filterChoices('risks', []).statuses.map(([v]) => v)).toEqual(['open', 'mitigated', 'closed']);
    expect(filterChoices('decisions', []).statuses).toEqual([]);
  });

  it('groups by meeting in the order the first item of each meeting is shown, keeping the order inside', () => {
    const groups = groupByMeeting([items[1]!, items[0]!, items[3]!, items[2]!]);
    expect(groups.map((g) => [g.title, g.items.map((i) => i.id)])).toEqual([
      ['Sync', ['b', 'd']],
      ['Kick-off', ['a', 'c']],
    ]);
  });
});
