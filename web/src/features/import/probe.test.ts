// The duration probe over a media element that answers with metadata, with
// an error, with a length it cannot tell, or not at all (none after 10 s,
// not before); the temporary address is released in every case.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { probeAudioDuration } from './probe';

type Answer = (audio: HTMLAudioElement) => void;
let answer: Answer;
const revoked: string[] = [];

beforeEach(() => {
  revoked.length = 0;
  vi.useFakeTimers();
  URL.createObjectURL = () => 'blob:probe-1';
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  // The element's answer comes when the page sets its source.
  const src = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'src')!;
  vi.spyOn(HTMLMediaElement.prototype, 'src', 'set').mockImplementation(function (this: HTMLAudioElement, v) {
    src.set!.call(this, v);
    setTimeout(answer, 100, this);
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const withDuration =
  (d: number): Answer =>
  (audio) => {
    Object.defineProperty(audio, 'duration', { value: d, configurable: true });
    audio.onloadedmetadata?.(new Event('loadedmetadata'));
  };

describe('probeAudioDuration', () => {
  it.each([
    ['the metadata length', withDuration(93.5), 93.5],
    ['none for an endless stream', withDuration(Infinity), null],
    ['none for a length of 0', withDuration(0), null],
    ['none on an error', (a: HTMLAudioElement) => a.onerror?.(new Event('error')), null],
  ] as const)('answers %s', async (_n, how, expected) => {
    answer = how;
    const probe = probeAudioDuration(new Blob(['x']));
    await vi.advanceTimersByTimeAsync(100);
    await expect(probe).resolves.toBe(expected);
    expect(revoked).toEqual(['blob:probe-1']);
  });

  it('answers none after 10 s when the element says nothing, not before', async () => {
    answer = () => {};
    let settled: number | null | undefined;
    void probeAudioDuration(new Blob(['x'])).then((v) => (settled = v));
    await vi.advanceTimersByTimeAsync(9_999);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBeNull();
    expect(revoked).toEqual(['blob:probe-1']);
  });
});
