// @vitest-environment node
// Removing objects from the bucket in requests of at most 100 names.
import { describe, expect, it, vi } from 'vitest';
import { batches, removeMeetingObjects } from './meetingFiles';

function fakeStorage(failOn?: number) {
  const removals: string[][] = [];
  const remove = vi.fn(async (names: string[]) => {
    removals.push(names);
    return removals.length === failOn
      ? { data: null, error: new Error('storage down') }
      : { data: names.map((name) => ({ name })), error: null };
  });
  const from = vi.fn(() => ({ remove }));
  return { client: { storage: { from } } as unknown as Parameters<typeof removeMeetingObjects>[1], removals, from };
}

describe('removeMeetingObjects', () => {
  it('250 objects take three requests of 100, 100 and 50', async () => {
    const names = Array.from({ length: 250 }, (_, i) => `u1/m${i}.webm`);
    const { client, removals, from } = fakeStorage();
    await removeMeetingObjects(names, client);
    expect(removals.map((r) => r.length)).toEqual([100, 100, 50]);
    expect(removals.flat()).toEqual(names);
    expect(from).toHaveBeenCalledWith('meeting-files');
  });

  it('a failed request stops there and throws', async () => {
    const { client, removals } = fakeStorage(2);
    const names = Array.from({ length: 250 }, (_, i) => `u1/m${i}.webm`);
    await expect(removeMeetingObjects(names, client)).rejects.toThrow('storage down');
    expect(removals).toHaveLength(2);
  });

  it.each([
    { n: 0, want: [] },
    { n: 100, want: [100] },
    { n: 101, want: [100, 1] },
  ])('batches of $n', ({ n, want }) => {
    expect(batches(Array.from({ length: n }, (_, i) => i)).map((b) => b.length)).toEqual(want);
  });
});
