// @vitest-environment node
// Limits, warnings, errors and formatters at their boundaries; the page's cap
// is the core's own maximum recording length.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { createRecordingError, ERROR_MESSAGES } from './errors';
import {
  estimateFileSizeKB,
  getDurationWarning,
  limitationsText,
  MAX_DURATION_SECONDS,
  resolveEffectiveMaxDuration,
  WARNING_DURATION_MINS,
} from './limits';

const SOON = (m: number, limit: string) =>
  `Recording will stop in about ${m} min — the ${limit} limit for one meeting.`;
const REACHED = 'Maximum recording duration reached. Recording will stop automatically.';

describe('getDurationWarning', () => {
  it.each([
    { d: 14099, max: undefined, want: null },
    { d: 14100, max: undefined, want: SOON(5, '4-hour') },
    { d: 14341, max: undefined, want: SOON(1, '4-hour') },
    { d: 14340, max: undefined, want: SOON(1, '4-hour') },
    { d: 14339, max: undefined, want: SOON(2, '4-hour') },
    { d: 14399, max: undefined, want: SOON(1, '4-hour') },
    { d: 14400, max: undefined, want: REACHED },
    { d: 20000, max: undefined, want: REACHED },
    { d: 3300, max: 3600, want: SOON(5, '1-hour') },
    { d: 5100, max: 5400, want: SOON(5, '90-minute') },
    { d: 1500, max: 1800, want: SOON(5, '30-minute') },
    { d: 100, max: 300, want: SOON(4, '5-minute') },
  ])('$d s of $max → $want', ({ d, max, want }) => {
    expect(getDurationWarning(d, max)).toBe(want);
  });
});

describe('limits', () => {
  it('is the core maximum recording length', () => {
    const header = readFileSync(resolve(__dirname, '../../../../src/audio/recording_types.h'), 'utf8');
    const core = /MAX_RECORDING_SECONDS\s*=\s*(\d+)/.exec(header)?.[1];
    expect(Number(core)).toBe(MAX_DURATION_SECONDS);
    expect(MAX_DURATION_SECONDS).toBe(14400);
    expect(WARNING_DURATION_MINS).toBe(235);
  });

  it.each([
    { cap: 14400, want: 14400 },
    { cap: 3600, want: 3600 },
    { cap: 99999, want: 14400 },
    { cap: null, want: 14400 },
    { cap: 0, want: 14400 },
    { cap: -5, want: 14400 },
    { cap: Number.POSITIVE_INFINITY, want: 14400 },
    { cap: Number.NaN, want: 14400 },
  ])('resolveEffectiveMaxDuration($cap) = $want', ({ cap, want }) => {
    expect(resolveEffectiveMaxDuration(cap)).toBe(want);
  });

  it('estimates 16 KB per second', () => {
    expect(estimateFileSizeKB(0)).toBe(0);
    expect(estimateFileSizeKB(60)).toBe(960);
    expect(estimateFileSizeKB(1.03)).toBe(16);
  });

  it('joins limitations into one line', () => {
    expect(limitationsText([' Microphone only ', '', 'Use Chrome!'])).toBe('Microphone only. Use Chrome!');
    expect(limitationsText(['Really?', 'Done.'])).toBe('Really? Done.');
    expect(limitationsText([])).toBe('');
  });
});

describe('createRecordingError', () => {
  it('takes texts, recoverability and the action from the table', () => {
    const e = createRecordingError('DEVICE_IN_USE');
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe('RecordingError');
    expect(e.message).toBe(ERROR_MESSAGES.DEVICE_IN_USE.description);
    expect(e.userMessage).toBe(ERROR_MESSAGES.DEVICE_IN_USE.description);
    expect(e.recoverable).toBe(true);
    expect(e.action).toEqual({ type: 'RETRY', label: 'Try Again' });
  });

  it('keeps the technical detail apart from the user text', () => {
    const e = createRecordingError('ENCODING_FAILED', 'opus_encode returned -3');
    expect(e.message).toBe('opus_encode returned -3');
    expect(e.userMessage).toBe('Failed to encode the audio recording. This may be due to a browser limitation.');
    expect(e.recoverable).toBe(false);
    expect(e.action).toBeUndefined();
  });

  it('has an entry for every code', () => {
    expect(Object.keys(ERROR_MESSAGES)).toHaveLength(14);
    expect(ERROR_MESSAGES.RECORDING_ALREADY_ACTIVE.action).toEqual({
      type: 'STOP_PREVIOUS_RECORDING',
      label: 'Stop the previous recording',
    });
  });
});
