// The original recording's wait for an upload on the desktop: a meeting whose
// upload either queue on this computer still holds is waited for; only one
// that no queue holds any more is reported as stalled.
import { renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as backend from '../../backend';
import * as uploads from '../uploads';
import { useOriginalRecording } from './useOriginalRecording';

const coreEntries = vi.fn();
const pageEntries = vi.fn();

vi.mock('../../backend', async (load) => ({
  ...(await load<typeof import('../../backend')>()),
  getMeeting: vi.fn(async () => ({ sync_status: 'uploading' })),
}));
vi.mock('../../bridge', async (load) => ({
  ...(await load<typeof import('../../bridge')>()),
  getMeetingLocalRecording: vi.fn(async () => null),
}));
vi.mock('../uploads', async (load) => ({
  ...(await load<typeof import('../uploads')>()),
  getDesktopUploadQueue: vi.fn(() => ({ getEntries: coreEntries })),
  getWebUploadQueue: vi.fn(() => ({ getEntries: pageEntries })),
}));

const meeting = {
  id: 'm1',
  title: 'Design review',
  audio_url: 'u1/m1.wav',
  sync_status: 'uploading',
  audio_deleted_at: null,
  audio_deleted_reason: null,
};
const live = [{ meetingId: 'm1', status: 'uploading' }];
const elsewhere = [{ meetingId: 'other', status: 'pending' }];

beforeEach(() => vi.clearAllMocks());

describe('useOriginalRecording on the desktop, while the upload is on its way', () => {
  it.each([
    ["the core's queue uploads the recording", live, [], false],
    ["the page's own queue uploads the picked file", [], live, false],
    ['neither queue holds it any more', elsewhere, elsewhere, true],
  ])('%s: stalled is %s', async (_name, core, page, stalled) => {
    coreEntries.mockResolvedValue(core);
    pageEntries.mockResolvedValue(page);
    const { result } = renderHook(() => useOriginalRecording(meeting, { isDesktop: true }));
    await waitFor(() => expect(result.current.source).toEqual({ kind: 'uploading' }));
    await waitFor(() => expect(uploads.getWebUploadQueue).toHaveBeenCalled());
    if (stalled) await waitFor(() => expect(result.current.stalled).toBe(true));
    else {
      // A stalled answer comes right after the queues are asked; give it every chance.
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(result.current.stalled).toBe(false);
      expect(backend.getMeeting).not.toHaveBeenCalled();
    }
  });
});
