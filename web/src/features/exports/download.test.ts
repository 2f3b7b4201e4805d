// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { DESKTOP_SAVE_FAILED, downloadBlob, downloadJSON } from './download';

describe('downloadBlob on the desktop', () => {
  it('hands every byte to the core and answers the written path', async () => {
    const save = vi.fn(async () => '/home/u/Downloads/a (1).bin');
    const bytes = new Uint8Array([0, 1, 127, 128, 255]);
    await expect(downloadBlob(new Blob([bytes]), 'a.bin', { isDesktop: () => true, save })).resolves.toBe(
      '/home/u/Downloads/a (1).bin',
    );
    expect(save).toHaveBeenCalledWith('a.bin', [0, 1, 127, 128, 255]);
  });

  it('writes JSON indented by two blanks', async () => {
    const save = vi.fn(async (_name: string, _bytes: readonly number[]) => 'p');
    await downloadJSON({ a: [1] }, 'x.json', { isDesktop: () => true, save });
    expect(String.fromCharCode(...save.mock.calls[0]![1])).toBe('{\n  "a": [\n    1\n  ]\n}');
  });

  it.each([
    [
      'the core text',
      'Could not locate a folder to save into: no home',
      'Could not locate a folder to save into: no home',
    ],
    ['an Error carrying the core text', new Error('Disk full'), 'Disk full'],
    ['a non-text', { code: 5 }, DESKTOP_SAVE_FAILED],
    ['a blank text', '  ', DESKTOP_SAVE_FAILED],
  ])('a refusal with %s throws its text, never a success', async (_name, reason, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const save = vi.fn(async () => Promise.reject(reason));
    await expect(downloadBlob(new Blob(['x']), 'x.txt', { isDesktop: () => true, save })).rejects.toThrow(message);
  });
});
