import { describe, expect, it, vi } from 'vitest';
import { toBlob } from 'html-to-image';
import { exportTimelinePng, timelineFileName } from './minutesExports';

vi.mock('html-to-image', () => ({
  toBlob: vi.fn(async () => new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' })),
}));

describe('timeline picture', () => {
  it('renders without fetching web fonts and saves under the gantt name', async () => {
    const save = vi.fn(async (name: string, _bytes: readonly number[]) => `/dl/${name}`);
    const path = await exportTimelinePng(document.createElement('div'), ' Acme  Q3 ', { isDesktop: () => true, save });
    expect(vi.mocked(toBlob).mock.calls[0]![1]).toMatchObject({ skipFonts: true });
    expect(save.mock.calls[0]![1]).toEqual([137, 80, 78, 71]);
    expect(path).toMatch(/^\/dl\/gantt-acme-q3-\d{4}-\d{2}-\d{2}\.png$/);
  });

  it.each([
    ['Roadmap 2027', 'png', 'gantt-roadmap-2027-2026-03-05.png'],
    ['A  B', 'pdf', 'gantt-a-b-2026-03-05.pdf'],
  ] as const)('%j as %s → %s', (name, ext, file) =>
    expect(timelineFileName(name, ext, new Date(2026, 2, 5, 12))).toBe(file),
  );
});
