// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { listUpdate, type MinutesList } from './minutesLists';

const many = Array.from({ length: 101 }, (_, i) => `P${i}`).join('\n');
const cases: [string, MinutesList, string, unknown][] = [
  ['attendees drop blank lines and trim', 'attendees', 'Ana\n\n  Bo  \r\nCy\n', { values: { attendees: ['Ana', 'Bo', 'Cy'] } }],
  ['no attendees', 'attendees', '', { values: { attendees: [] } }],
  ['an attendee over 200 characters', 'attendees', `Ana\n${'x'.repeat(201)}`, { error: `Attendee name too long: "${'x'.repeat(20)}..."` }],
  ['more than 100 attendees', 'attendees', many, { error: 'Too many attendees (maximum 100)' }],
  ['agenda lines of any line end', 'agenda', 'Budget\r\n\r\n Hiring \rRoadmap', { values: { agenda: ['Budget', 'Hiring', 'Roadmap'] } }],
  ['agenda over 10,000 characters', 'agenda', 'x'.repeat(10_001), { error: 'Agenda is too long' }],
]; // prettier-ignore

describe('listUpdate', () => {
  it.each(cases)('%s', (_name, list, text, expected) => {
    expect(listUpdate(list, text)).toEqual(expected);
  });
});
