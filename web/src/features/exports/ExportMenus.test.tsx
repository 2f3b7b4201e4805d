import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { TranscriptDownloadMenu } from './ExportMenus';

const save = vi.hoisted(() => vi.fn<(name: string, bytes: readonly number[]) => Promise<string>>());
vi.mock('../../bridge', async (original) => ({
  ...(await original<typeof import('../../bridge')>()),
  hasDesktopShell: () => true,
  saveDownload: save,
}));
vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const open = async () => {
  const trigger = screen.getByRole('button', { name: 'Download' });
  fireEvent.keyDown(trigger, { key: 'Enter' });
  return screen.findByRole('menu');
};

const meeting = { title: 'Sync', date: '2026-01-01' };
const segments = [{ order: 1, text: 'hi', start: 0, end: 1, speaker: null }];

describe('transcript download menu on the desktop', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    save.mockReset();
  });

  it('shows the core’s refusal and no success notice', async () => {
    save.mockRejectedValue('Could not locate a folder to save into: no home');
    render(
      <TranscriptDownloadMenu meeting={meeting} segments={segments} transcript={{ content: 'hi', edited: false }} />,
    );
    await open();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Transcript (.txt)' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Could not locate a folder to save into: no home'));
    expect(toast.success).not.toHaveBeenCalled();
  });

  it('saves the subtitles and disables them for an edited transcript with the reason', async () => {
    save.mockResolvedValue('/dl/Transcript_Sync_2026-01-01.srt');
    const { unmount } = render(
      <TranscriptDownloadMenu meeting={meeting} segments={segments} transcript={{ content: 'hi', edited: false }} />,
    );
    await open();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Subtitles (.srt)' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Saved to your Downloads folder'));
    expect(save.mock.calls[0]![0]).toBe('Transcript_Sync_2026-01-01.srt');
    expect(String.fromCharCode(...save.mock.calls[0]![1])).toBe('1\n00:00:00,000 --> 00:00:01,000\nhi\n');
    unmount();

    render(
      <TranscriptDownloadMenu meeting={meeting} segments={segments} transcript={{ content: 'hi', edited: true }} />,
    );
    await open();
    const item = screen.getByRole('menuitem', { name: /Subtitles/ });
    expect(item.getAttribute('aria-disabled')).toBe('true');
    expect(item.textContent).toContain('Edited transcripts export as text');
  });
});
