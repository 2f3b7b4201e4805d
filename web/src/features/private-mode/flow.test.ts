import { describe, expect, it } from 'vitest';
import { formatBytes } from './copy';
import { initialFlowState, isBusy, overallPercent, transition, type FlowEvent, type FlowState } from './flow';

const run = (events: FlowEvent[], from: FlowState = initialFlowState) => events.reduce(transition, from);
const failed: FlowState = {
  kind: 'failed',
  code: 'unavailable',
  message: 'Private mode is not available on this computer',
};

describe('the private transcription flow', () => {
  const cancelled: FlowState = { kind: 'cancelled', partialKept: false };
  it.each<[string, FlowEvent[], FlowState, FlowState?]>([
    [
      'one speaker without models goes straight to transcribing',
      [{ type: 'begin', speakers: 1, modelsInstalled: false }],
      { kind: 'transcribing', speakers: 1, stage: 'decoding', fraction: 0 },
    ],
    [
      'two speakers without models stop for the download',
      [{ type: 'begin', speakers: 2, modelsInstalled: false }],
      { kind: 'needs_model', speakers: 2 },
    ],
    [
      'the download reports progress, then transcribes',
      [
        { type: 'begin', speakers: 2, modelsInstalled: false },
        { type: 'download' },
        { type: 'download_progress', received: 5, total: 10 },
      ],
      { kind: 'downloading', speakers: 2, received: 5, total: 10 },
    ],
    [
      'a finished download starts at decoding',
      [{ type: 'begin', speakers: 3, modelsInstalled: false }, { type: 'download' }, { type: 'download_done' }],
      { kind: 'transcribing', speakers: 3, stage: 'decoding', fraction: 0 },
    ],
    [
      'a cancelled download keeps its partial file',
      [{ type: 'begin', speakers: 2, modelsInstalled: false }, { type: 'download' }, { type: 'cancel' }],
      { kind: 'cancelled', partialKept: true },
    ],
    [
      'the core answering "cancelled" during the download is a cancel',
      [
        { type: 'begin', speakers: 2, modelsInstalled: false },
        { type: 'download' },
        { type: 'error', code: 'cancelled', message: 'Cancelled' },
      ],
      { kind: 'cancelled', partialKept: true },
    ],
    [
      'switching to the cloud mid-run cancels it',
      [{ type: 'begin', speakers: 1, modelsInstalled: true }, { type: 'toggle_off' }],
      { kind: 'cancelled', partialKept: false },
    ],
    [
      '"unavailable" fails the run',
      [
        { type: 'begin', speakers: 1, modelsInstalled: true },
        { type: 'error', ...failed },
      ],
      failed,
    ],
    [
      'a fraction of 1.7 counts as 1',
      [
        { type: 'begin', speakers: 1, modelsInstalled: true },
        { type: 'progress', stage: 'transcribing', fraction: 1.7 },
      ],
      { kind: 'transcribing', speakers: 1, stage: 'transcribing', fraction: 1 },
    ],
    [
      'NaN counts as 0',
      [
        { type: 'begin', speakers: 1, modelsInstalled: true },
        { type: 'progress', stage: 'preparing', fraction: NaN },
      ],
      { kind: 'transcribing', speakers: 1, stage: 'preparing', fraction: 0 },
    ],
    [
      'a failed save keeps the transcript',
      [
        { type: 'begin', speakers: 1, modelsInstalled: true },
        { type: 'transcribed' },
        { type: 'save' },
        { type: 'save_failed' },
      ],
      { kind: 'transcribed' },
    ],
    ['consent leads to the cloud', [{ type: 'ask_cloud' }, { type: 'consent_to_cloud' }], { kind: 'cloud' }, failed],
    [
      'a later "cancelled" finds the run cancelled and changes nothing',
      [{ type: 'error', code: 'cancelled', message: '' }],
      { kind: 'cancelled', partialKept: false },
      cancelled,
    ],
    ['reset returns to idle', [{ type: 'reset' }], initialFlowState, failed],
  ])('%s', (_name, events, expected, from = initialFlowState) => {
    expect(run(events, from)).toEqual(expected);
  });

  it('declining the consent returns to the exact state it came from', () => {
    const asked = transition(failed, { type: 'ask_cloud' });
    expect(asked).toEqual({ kind: 'cloud_consent', from: failed });
    expect(transition(asked, { type: 'decline_cloud' })).toBe(failed);
  });

  it.each<[FlowState, FlowEvent]>([
    [initialFlowState, { type: 'download' }],
    [initialFlowState, { type: 'ask_cloud' }],
    [{ kind: 'saving' }, { type: 'begin', speakers: 1, modelsInstalled: true }],
    [{ kind: 'transcribed' }, { type: 'error', code: 'engine', message: 'x' }],
    [{ kind: 'saved' }, { type: 'cancel' }],
  ])('leaves %j unchanged on %j', (state, event) => {
    expect(transition(state, event)).toBe(state);
  });

  it.each<[FlowState, number | null]>([
    [{ kind: 'downloading', speakers: 2, received: 23125098, total: 46250196 }, 50],
    [{ kind: 'downloading', speakers: 2, received: 0, total: 0 }, 0],
    [{ kind: 'transcribing', speakers: 1, stage: 'decoding', fraction: 0.5 }, 3],
    [{ kind: 'transcribing', speakers: 1, stage: 'preparing', fraction: 1 }, 10],
    [{ kind: 'transcribing', speakers: 1, stage: 'transcribing', fraction: 1 }, 100],
    [{ kind: 'transcribing', speakers: 2, stage: 'transcribing', fraction: 0.5 }, 45],
    [{ kind: 'transcribing', speakers: 2, stage: 'speakers', fraction: 0.5 }, null],
    [{ kind: 'saving' }, null],
  ])('shows %j as %s %', (state, percent) => {
    expect(overallPercent(state)).toBe(percent);
  });

  it('is busy while downloading, transcribing and saving only', () => {
    const kinds: FlowState[] = [
      { kind: 'downloading', speakers: 2, received: 0, total: 0 },
      { kind: 'transcribing', speakers: 1, stage: 'decoding', fraction: 0 },
      { kind: 'saving' },
      { kind: 'needs_model', speakers: 2 },
      failed,
    ];
    expect(kinds.map(isBusy)).toEqual([true, true, true, false, false]);
  });
});

describe('formatBytes', () => {
  it.each([
    [46250196, '46 MB'],
    [1_234_000_000, '1.2 GB'],
    [1e9, '1.0 GB'],
    [999_999, '1000 KB'],
    [1500, '2 KB'],
    [999, '999 B'],
    [0, '0 B'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
