// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { describeInTimeZones } from '../exports/timeZones.testing';
import { shouldUploadAudio } from './audioRetention';
import { buildRecordingDisplayName, formatBytes } from './desktopLibrary';
import { deletedRecordingMessage, recordingFileName, resolveRecordingSource } from './originalRecording';
import { savedRetentionText } from './RecordingsFolderCard';
import { UPLOAD_POLL_FIRST_MS, UPLOAD_WAIT_LIMIT_MS, waitForUpload, type UploadWaitDeps } from './uploadWait';

describe('recording display names', () => {
  const today = new Date('2026-12-16T12:00:00Z');
  it.each([
    ['2026-10-15', 'Acme', 'Q3 launch plan', '2026-10-15 Acme - Q3 launch plan'],
    ['2026-10-15', null, 'Q3 launch plan', '2026-10-15 Q3 launch plan'],
    ['2026-10-15', '  ', 'Q3  launch\nplan ', '2026-10-15 Q3 launch plan'],
    ['2026-10-15', 'Acme', '', '2026-10-15 Acme - Meeting'],
    ['15/10/2026', 'Acme', 'Sync', '2026-12-16 Acme - Sync'],
    ['2026-10-15', 'x'.repeat(39) + ' y', 'T', `2026-10-15 ${'x'.repeat(39)} - T`],
    ['2026-10-15', 'p'.repeat(39) + '😀😀', 'T', `2026-10-15 ${'p'.repeat(39)}😀 - T`],
    ['2026-10-15', null, 't'.repeat(79) + '😀z', `2026-10-15 ${'t'.repeat(79)}😀`],
  ])('(%j, %j, %j) → %j', (date, project, title, expected) =>
    expect(buildRecordingDisplayName(date, project, title, today)).toBe(expected),
  );
});

describe('sizes and names', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [10240, '10 KB'],
    [1572864, '1.5 MB'],
    [5 * 1024 ** 4, '5.0 TB'],
    [2048 * 1024 ** 4, '2048 TB'],
  ])('formatBytes(%d) = %s', (n, text) => expect(formatBytes(n)).toBe(text));

  it.each([
    ['Weekly: sync?', 'u/m.OGG', 'Weekly sync.ogg'],
    ['Weekly: sync?', null, 'Weekly sync.webm'],
    ['a\u0007b|c', 'u/m.toolongext', 'a b c.webm'],
    ['', 'u/m.mp3', 'recording.mp3'],
  ])('recordingFileName(%j, %j) = %j', (title, path, name) => expect(recordingFileName(title, path)).toBe(name));

  it.each([
    [0, 'Saved.'],
    [1, 'Saved. 1 recording removed.'],
    [3, 'Saved. 3 recordings removed.'],
  ])('retention saved with %d removed: %s', (n, text) => expect(savedRetentionText(n)).toBe(text));

  it.each([
    ['delete_after_processing', true, false],
    ['delete_after_processing', false, true],
    ['30_days', true, true],
  ] as const)('shouldUploadAudio(%s, transcript %s) = %s', (r, t, up) => expect(shouldUploadAudio(r, t)).toBe(up));
});

describe('recording source', () => {
  const m = (over: Partial<Parameters<typeof resolveRecordingSource>[0]> = {}) => ({
    audio_url: null,
    sync_status: null,
    audio_deleted_at: null,
    audio_deleted_reason: null,
    ...over,
  });
  it.each([
    ['a local file with a deleted upload', m({ audio_deleted_at: '2026-03-05T10:00:00Z' }), true, 'local'],
    ['uploading', m({ audio_url: 'u/m.ogg', sync_status: 'uploading' }), false, 'uploading'],
    ['pending', m({ audio_url: 'u/m.ogg', sync_status: 'pending' }), false, 'uploading'],
    ['failed with an address', m({ audio_url: 'u/m.ogg', sync_status: 'failed' }), false, 'none'],
    ['synced', m({ audio_url: 'u/m.ogg', sync_status: 'synced' }), false, 'cloud'],
    ['deleted', m({ audio_deleted_at: '2026-03-05T10:00:00Z' }), false, 'deleted'],
    ['nothing', m(), false, 'none'],
  ])('%s', (_n, meeting, local, kind) => expect(resolveRecordingSource(meeting, local).kind).toBe(kind));
});

describeInTimeZones('deleted recording message', () => {
  it.each([
    ['2026-03-05T10:00:00Z', 'after_processing', 'on Mar 5, 2026 (your setting: delete right after transcription)'],
    ['2026-03-05T10:00:00Z', 'retention_30d', 'on Mar 5, 2026 (30-day retention)'],
    ['not a time', 'other', 'earlier'],
  ])('%s %s', (at, reason, middle) =>
    expect(deletedRecordingMessage(at, reason)).toBe(
      `The uploaded recording was deleted ${middle}. Your transcript and minutes are kept.`,
    ),
  );
});

describe('waiting for an upload', () => {
  function deps(statuses: string[], live: boolean[] | null) {
    let clock = 0;
    const sleeps: number[] = [];
    const d: UploadWaitDeps = {
      readSyncStatus: async () => statuses.shift() ?? 'uploading',
      hasLiveEntry: live ? async () => live.shift() ?? true : null,
      sleep: async (ms) => {
        sleeps.push(ms);
        clock += ms;
      },
      now: () => clock,
      stopped: () => false,
    };
    return { d, sleeps };
  }

  it('backs off between reads until the upload is done', async () => {
    const { d, sleeps } = deps(['uploading', 'uploading', 'synced'], [true, true, true]);
    expect(await waitForUpload(d)).toEqual({ state: 'done', syncStatus: 'synced' });
    expect(sleeps).toEqual([UPLOAD_POLL_FIRST_MS, UPLOAD_POLL_FIRST_MS * 2, UPLOAD_POLL_FIRST_MS * 4]);
  });

  it('ends after its bound', async () => {
    const { d, sleeps } = deps([], null);
    expect(await waitForUpload(d)).toEqual({ state: 'stalled' });
    expect(sleeps.reduce((a, b) => a + b, 0)).toBeLessThanOrEqual(UPLOAD_WAIT_LIMIT_MS);
  });

  it('stops saying "uploading" when the core queue holds no live entry of the meeting', async () => {
    const { d, sleeps } = deps(['uploading'], [false]);
    expect(await waitForUpload(d)).toEqual({ state: 'stalled' });
    expect(sleeps).toEqual([]);
  });
});
