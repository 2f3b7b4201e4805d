// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { deleteMeetingWithStorage, deleteProjectWithStorage, type DeletionPorts } from './deletion';

function fake(opts: { removeFails?: boolean; cancelFails?: boolean } = {}) {
  const state = {
    meetings: new Map([
      [
        'm1',
        {
          project: 'p1',
          audio: 'https://x/storage/v1/object/meeting-files/u1/m1.ogg?token=a',
          recap: 'u1/meeting-files/recaps/d1.mp3',
        },
      ],
      ['m2', { project: 'p1', audio: 'meeting-files/u1/m2.wav', recap: null as string | null }],
      ['m3', { project: 'p2', audio: '  ', recap: null as string | null }],
    ]),
    projects: new Set(['p1', 'p2']),
    removed: [] as string[],
    cancelled: [] as string[],
  };
  const ports: DeletionPorts = {
    cancelQueuedUploads: async (id) => {
      if (opts.cancelFails) throw new Error('queue busy');
      state.cancelled.push(id);
    },
    readStoredPaths: async (ids) => ({
      audioUrls: ids.map((id) => state.meetings.get(id)?.audio ?? null),
      recapPaths: ids.map((id) => state.meetings.get(id)?.recap ?? null),
    }),
    removeObjects: async (paths) => {
      if (opts.removeFails) throw new Error('storage down');
      state.removed.push(...paths);
    },
    deleteMeetingRow: async (id) => {
      state.meetings.delete(id);
    },
    deleteProjectRow: async (id) => {
      state.projects.delete(id);
      for (const [mid, m] of state.meetings) if (m.project === id) state.meetings.delete(mid);
    },
    listProjectMeetingIds: async (id) => [...state.meetings].filter(([, m]) => m.project === id).map(([mid]) => mid),
  };
  return { state, ports };
}

describe('deleting meetings and projects', () => {
  it('removes the normalised audio path and the recap path as stored, then the row', async () => {
    const { state, ports } = fake();
    await deleteMeetingWithStorage('m1', ports);
    expect(state.removed).toEqual(['u1/m1.ogg', 'u1/meeting-files/recaps/d1.mp3']);
    expect(state.cancelled).toEqual(['m1']);
    expect(state.meetings.has('m1')).toBe(false);
  });

  it('a failed queue cancel is only logged', async () => {
    const { state, ports } = fake({ cancelFails: true });
    await deleteMeetingWithStorage('m3', ports);
    expect(state.meetings.has('m3')).toBe(false);
  });

  it('a storage failure keeps the meeting', async () => {
    const { state, ports } = fake({ removeFails: true });
    await expect(deleteMeetingWithStorage('m1', ports)).rejects.toThrow('storage down');
    expect(state.meetings.has('m1')).toBe(true);
  });

  it('deleting a project removes every meeting object first', async () => {
    const { state, ports } = fake();
    await deleteProjectWithStorage('p1', ports);
    expect(state.removed).toEqual(['u1/m1.ogg', 'u1/m2.wav', 'u1/meeting-files/recaps/d1.mp3']);
    expect([...state.projects]).toEqual(['p2']);
    expect([...state.meetings.keys()]).toEqual(['m3']);
  });

  it('a project whose storage removal fails stays with all its meetings', async () => {
    const { state, ports } = fake({ removeFails: true });
    await expect(deleteProjectWithStorage('p1', ports)).rejects.toThrow();
    expect(state.projects.has('p1')).toBe(true);
    expect([...state.meetings.keys()]).toEqual(['m1', 'm2', 'm3']);
  });
});
