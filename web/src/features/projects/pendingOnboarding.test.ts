// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parsePendingOnboarding, PENDING_ONBOARDING_MAX_CHARS, takePendingOnboarding } from './pendingOnboarding';

const now = Date.parse('2026-12-16T12:00:00Z');
const good = { title: 'Kickoff', transcript: 'Ana: hello', summary: 'Short', savedAt: now - 3_600_000 };

describe('the stored try-it result', () => {
  it('reads a small, well-formed, fresh result', () => {
    expect(parsePendingOnboarding(JSON.stringify(good), now)).toEqual(good);
  });

  it.each([
    ['missing', null],
    ['not JSON', '{oops'],
    ['a list', '[1,2]'],
    ['no transcript', JSON.stringify({ ...good, transcript: 7 })],
    ['older than 24 hours', JSON.stringify({ ...good, savedAt: now - 25 * 3_600_000 })],
    ['without a time', JSON.stringify({ ...good, savedAt: undefined })],
    ['too large', JSON.stringify({ ...good, transcript: 'x'.repeat(PENDING_ONBOARDING_MAX_CHARS) })],
  ])('ignores one that is %s', (_name, raw) => {
    expect(parsePendingOnboarding(raw, now)).toBeNull();
  });

  it('removes the stored value whether or not it was usable', () => {
    const store = new Map([['pending_onboarding_mom', '{oops']]);
    const storage = { getItem: (k: string) => store.get(k) ?? null, removeItem: (k: string) => void store.delete(k) };
    expect(takePendingOnboarding(storage, now)).toBeNull();
    expect(store.size).toBe(0);
  });
});
