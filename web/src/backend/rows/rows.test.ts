// @vitest-environment node
// Row decoders: a row without its ids is a clear error naming table and
// column; every other malformed field becomes its default.
import { describe, expect, it } from 'vitest';
import { decodeProfile, decodeSystemSetting, decodeUserRole } from './account';
import { decodeMeeting } from './meetings';
import { decodeProject, decodeProjectListRow } from './projects';
import { decodeList, RowError } from './read';

const meeting = {
  id: 'm1',
  project_id: 'p1',
  user_id: 'u1',
  title: 'Weekly',
  meeting_date: '2026-12-01T10:00:00+00:00',
  meeting_type: 'standup',
  source: 'audio',
  status: 'processing',
  audio_url: 'u1/m1.webm',
  sync_status: 'uploading',
  audio_deleted_at: null,
  audio_deleted_reason: null,
  processing_started_at: '2026-12-01T10:30:00+00:00',
  is_temporary: false,
  expires_at: null,
  recording_consent_acknowledged: true,
  recording_consent_acknowledged_at: '2026-12-01T09:59:00+00:00',
  recording_consent_version: 'v2',
  created_at: '2026-12-01T10:00:00+00:00',
  updated_at: 'not read',
};

describe('meetings', () => {
  it('reads every column the page uses and nothing else', () => {
    const { updated_at: _unread, ...want } = meeting;
    expect(decodeMeeting(meeting)).toEqual(want);
  });

  it.each([
    { name: 'unknown status', patch: { status: 'archived' }, want: { status: 'draft' } },
    { name: 'unknown source', patch: { source: 'video' }, want: { source: null } },
    {
      name: 'missing title and flags',
      patch: { title: null, is_temporary: 'yes', recording_consent_acknowledged: undefined },
      want: { title: '', is_temporary: false, recording_consent_acknowledged: false },
    },
    { name: 'numeric texts are not dates', patch: { meeting_date: 5 }, want: { meeting_date: null } },
  ])('defaults: $name', ({ patch, want }) => {
    expect(decodeMeeting({ ...meeting, ...patch })).toMatchObject(want);
  });

  it.each([
    { name: 'no id', value: { ...meeting, id: undefined }, message: 'meetings: id: expected an id, got undefined' },
    {
      name: 'empty project',
      value: { ...meeting, project_id: '' },
      message: 'meetings: project_id: expected an id, got string',
    },
    { name: 'not a row', value: [meeting], message: 'meetings: expected a row, got a list' },
  ])('errors: $name', ({ value, message }) => {
    expect(() => decodeMeeting(value)).toThrow(new RowError('meetings', message.slice('meetings: '.length)));
  });

  it('a list names the row that failed', () => {
    const decode = decodeList('meetings', decodeMeeting);
    expect(decode([meeting])).toHaveLength(1);
    expect(() => decode([meeting, { ...meeting, user_id: null }])).toThrow(
      'meetings: row 1: user_id: expected an id, got null',
    );
    expect(() => decode({ rows: [] })).toThrow('meetings: expected a list of rows, got object');
  });
});

describe('projects', () => {
  const project = {
    id: 'p1',
    user_id: 'u1',
    name: 'Apollo',
    description: null,
    created_at: 't',
    glossary: ['  Kafka ', 'kafka', 7],
  };

  it('cleans the glossary and reads the meeting count embed', () => {
    expect(decodeProject(project)).toEqual({ ...project, glossary: ['Kafka'] });
    expect(decodeProjectListRow({ ...project, meetings: [{ count: 3 }] }).meeting_count).toBe(3);
  });

  it.each([
    { name: 'no embed', meetings: undefined },
    { name: 'empty embed', meetings: [] },
    { name: 'count not a number', meetings: [{ count: 'many' }] },
    { name: 'negative count', meetings: [{ count: -1 }] },
  ])('meeting count 0 with $name', ({ meetings }) => {
    expect(decodeProjectListRow({ ...project, meetings }).meeting_count).toBe(0);
  });
});

describe('account rows', () => {
  it.each([
    { retention: 'delete_after_processing', want: 'delete_after_processing' },
    { retention: '30_days', want: '30_days' },
    { retention: 'forever', want: '30_days' },
    { retention: null, want: '30_days' },
  ])('audio retention $retention', ({ retention, want }) => {
    expect(decodeProfile({ id: 'u1', audio_retention: retention }).audio_retention).toBe(want);
  });

  it('roles and settings', () => {
    expect(decodeUserRole({ user_id: 'u1', role: 'admin', id: 'x' })).toEqual({ user_id: 'u1', role: 'admin' });
    expect(() => decodeUserRole({ user_id: 'u1' })).toThrow('user_roles: role');
    expect(decodeSystemSetting({ key: 'maintenance_mode_enabled', value: false })).toEqual({
      key: 'maintenance_mode_enabled',
      value: false,
      category: null,
    });
    expect(decodeSystemSetting({ key: 'k' }).value).toBeNull();
  });
});
