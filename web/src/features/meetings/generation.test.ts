// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  autoGenerateOnce,
  generationErrorText,
  shouldAutoGenerate,
  stuckState,
  type IdempotencyPort,
} from './generation';

/** The core's idempotency record, kept across page loads like the real one. */
function fakeCore(opts: { checkFails?: boolean } = {}) {
  const records = new Set<string>();
  const calls: string[] = [];
  const core: IdempotencyPort = {
    checkMomIdempotency: async (id) => {
      calls.push('check');
      if (opts.checkFails) throw new Error('core busy');
      return records.has(`mom:${id}`);
    },
    recordMomTriggered: async (id) => {
      calls.push('record');
      records.add(`mom:${id}`);
    },
  };
  return { core, records, calls };
}

describe('minutes once per meeting', () => {
  const ready = {
    autoGenerateParam: true,
    loading: false,
    status: 'draft',
    transcript: 'hi',
    generating: false,
    guardSet: false,
  };
  it.each([
    ['all conditions hold', {}, true],
    ['no URL parameter', { autoGenerateParam: false }, false],
    ['still loading', { loading: true }, false],
    ['already confirmed', { status: 'confirmed' }, false],
    ['a blank transcript', { transcript: '  ' }, false],
    ['a generation running', { generating: true }, false],
    ['the page guard already set', { guardSet: true }, false],
  ])('%s → %s', (_name, change, expected) => {
    expect(shouldAutoGenerate({ ...ready, ...change })).toBe(expected);
  });

  it('opening the page with autoGenerate twice on the desktop generates once', async () => {
    const { core, calls } = fakeCore();
    let runs = 0;
    const generate = async () => {
      runs++;
    };
    expect(await autoGenerateOnce('m1', core, generate)).toBe('generated');
    expect(await autoGenerateOnce('m1', core, generate)).toBe('skipped');
    expect(runs).toBe(1);
    expect(calls).toEqual(['check', 'record', 'check']);
  });

  it('a failed automatic run keeps its record; the manual button still generates', async () => {
    const { core, records } = fakeCore();
    const failing = async () => {
      throw new Error('Edge Function returned a non-2xx status code');
    };
    await expect(autoGenerateOnce('m1', core, failing)).rejects.toThrow();
    expect(records.has('mom:m1')).toBe(true);
    // A reload does not retry by itself; the page's "Generate Minutes" button runs the generation directly.
    expect(await autoGenerateOnce('m1', core, async () => {})).toBe('skipped');
  });

  it('generates when the idempotency check fails, and off the desktop always', async () => {
    const { core } = fakeCore({ checkFails: true });
    let runs = 0;
    const generate = async () => {
      runs++;
    };
    expect(await autoGenerateOnce('m1', core, generate)).toBe('generated');
    expect(await autoGenerateOnce('m1', null, generate)).toBe('generated');
    expect(runs).toBe(2);
  });
});

describe('stuck generation', () => {
  const start = '2026-12-16T10:00:00.000Z';
  const at = (minutes: number, seconds = 0) => Date.parse(start) + minutes * 60_000 + seconds * 1000;
  it.each([
    ['draft', 20, null],
    ['processing', 6, { elapsedText: '6m 59s', stale: false, offerAutoReset: false }],
    ['processing', 7, { elapsedText: '7m 59s', stale: true, offerAutoReset: false }],
    ['processing', 10, { elapsedText: '10m 59s', stale: true, offerAutoReset: true }],
  ] as const)('%s after %i minutes', (status, minutes, expected) => {
    expect(stuckState(status, start, at(minutes, 59))).toEqual(expected);
  });

  it('shows the server message unless it is the generic non-2xx text', () => {
    expect(generationErrorText('Transcript too short', 'fallback')).toBe('Transcript too short');
    expect(generationErrorText('Edge Function returned a non-2xx status code', 'fallback')).toBe('fallback');
  });
});
