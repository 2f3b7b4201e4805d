// The New Meeting form with an on-device transcription over the fake shell:
// a core that supports private mode transcribes the held recording, the
// transcript fills the form's box, and the use is counted once with the
// rounded duration and the speaker count. A core without support shows the
// plain cloud button instead of the panel. Creating the meeting saves the
// transcript through the local-transcript save (never the plain insert, never
// an upload); a failed save shows the server's text and Create again saves
// once more into the same row.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { Toaster } from 'sonner';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import * as backend from '../../backend';
import { supabase } from '../../backend';
import { FakeShell, installFakeShell } from '../../test/fakeShell';
import { PlatformProvider } from '../platform';
import { authStateFor, AuthValueProvider } from '../session';
import { NewMeetingDialog, type RecorderSlot } from './NewMeetingDialog';

const transcript = {
  text: 'Ana: We ship on Friday.',
  segments: [],
  durationSeconds: 41.6,
  engine: 'e',
  locale: 'en',
  speakerCount: 2,
};

const status = (supported: boolean) => ({
  supported,
  models: [],
  modelsInstalled: true,
  modelsBytes: 0,
  freeDiskBytes: null,
  downloading: false,
  transcribing: false,
});

/** A recorder that hands over a finished recording at the press of a button. */
const recorder: RecorderSlot = (handlers) => (
  <button
    type="button"
    onClick={() =>
      handlers.onRecordingComplete({
        blob: new Blob(['OggS'], { type: 'audio/ogg' }),
        filePath: '/rec/quorvel-1.ogg',
        consentAcknowledged: true,
      })
    }
  >
    Finish recording
  </button>
);

let uninstall: () => void = () => {};
beforeAll(() => {
  Object.defineProperty(navigator, 'platform', { value: 'Linux x86_64', configurable: true });
});
afterEach(() => {
  uninstall();
  window.localStorage.clear();
  vi.restoreAllMocks();
});

vi.mock('../../backend', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../backend')>()),
  insertMeeting: vi.fn(),
  updateMeeting: vi.fn(),
  insertTranscript: vi.fn(),
  saveLocalTranscript: vi.fn(),
}));

function renderDialog(
  supported: boolean,
  extra: { transcribed?: Promise<unknown>; onLock?: (l: boolean) => void } = {},
) {
  const shell = new FakeShell();
  shell.handle('private_mode_status', () => status(supported));
  shell.handle('transcribe_recording', async () => {
    await extra.transcribed;
    return transcript;
  });
  shell.handle('register_local_recording', (a) => ({ filePath: `/rec/${String(a.displayName)}.ogg` }));
  ({ uninstall } = installFakeShell(shell));
  const rpc = vi.spyOn(supabase, 'rpc').mockResolvedValue({ data: null, error: null } as never);
  window.localStorage.setItem('qz.privateMode.preferOnDevice', 'true');
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <PlatformProvider>
        <MemoryRouter>
          <AuthValueProvider value={authStateFor({ user: { id: 'u1' } })}>
            <Toaster />
            <NewMeetingDialog
              open
              onOpenChange={() => {}}
              project={{ id: 'p1', name: 'Apollo' }}
              initialMode="live_recording"
              recorder={recorder}
              {...(extra.onLock ? { onRecorderLockChange: extra.onLock } : {})}
            />
          </AuthValueProvider>
        </MemoryRouter>
      </PlatformProvider>
    </QueryClientProvider>,
  );
  fireEvent.click(screen.getByText('Finish recording'));
  return { shell, rpc };
}

describe('New Meeting form with an on-device transcription', () => {
  it('fills the transcript box and counts the use once', async () => {
    const { rpc } = renderDialog(true);
    fireEvent.click(await screen.findByRole('button', { name: 'Transcribe on this computer' }));
    const box = await screen.findByLabelText('Transcript (you can edit)');
    expect((box as HTMLTextAreaElement).value).toBe(transcript.text);
    expect(screen.getByText(/^Transcribed on this computer\. Audio never leaves this computer\./)).toBeTruthy();
    await waitFor(() =>
      expect(rpc).toHaveBeenCalledWith('log_feature_usage', {
        p_feature_code: 'transcription_on_device',
        p_metadata: { duration_seconds: 42, speakers: 2 },
      }),
    );
    expect(rpc.mock.calls.filter(([name]) => name === 'log_feature_usage')).toHaveLength(1);
  });

  it('offers the cloud button when the core does not support private mode', async () => {
    const { shell } = renderDialog(false);
    expect(await screen.findByRole('button', { name: 'Transcribe Recording' })).toBeTruthy();
    await waitFor(() => expect(shell.calls.some((c) => c.cmd === 'private_mode_status')).toBe(true));
    expect(screen.queryByRole('button', { name: 'Transcribe on this computer' })).toBeNull();
  });

  it('creates the meeting through the local-transcript save; after a failed save Create again reuses the row', async () => {
    vi.mocked(backend.insertMeeting).mockImplementation(async (values) => ({ id: values.id }) as never);
    vi.mocked(backend.updateMeeting).mockResolvedValue(undefined);
    vi.mocked(backend.saveLocalTranscript)
      .mockRejectedValueOnce(new Error('Saving is paused'))
      .mockResolvedValueOnce(undefined);
    const { shell } = renderDialog(true);
    fireEvent.click(await screen.findByRole('button', { name: 'Transcribe on this computer' }));
    await screen.findByLabelText('Transcript (you can edit)');

    fireEvent.click(screen.getByRole('button', { name: 'Create Meeting' }));
    expect(await screen.findByText('Saving is paused')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create Meeting' }));
    expect(await screen.findByText('Meeting created successfully!')).toBeTruthy();

    expect(backend.insertMeeting).toHaveBeenCalledTimes(1);
    const meetingId = vi.mocked(backend.insertMeeting).mock.calls[0]?.[0].id;
    expect(meetingId).toBeTruthy();
    expect(backend.updateMeeting).toHaveBeenCalledWith(meetingId, expect.objectContaining({ meeting_type: 'other' }));
    expect(vi.mocked(backend.saveLocalTranscript).mock.calls.map(([s]) => s)).toEqual(
      Array(2).fill({
        meetingId,
        content: transcript.text,
        segments: [],
        durationSeconds: 41.6,
        engine: 'e',
        locale: 'en',
      }),
    );
    expect(backend.insertTranscript).not.toHaveBeenCalled();
    expect(shell.calls.filter((c) => c.cmd === 'enqueue_upload')).toEqual([]);
    expect(shell.calls.filter((c) => c.cmd === 'register_local_recording').map((c) => c.args.meetingId)).toEqual([
      meetingId,
    ]);
  });

  it('locks the recorder while the recording is transcribed on this computer', async () => {
    let finish: (v?: unknown) => void = () => {};
    const locks: boolean[] = [];
    renderDialog(true, { transcribed: new Promise((r) => (finish = r)), onLock: (l) => locks.push(l) });
    fireEvent.click(await screen.findByRole('button', { name: 'Transcribe on this computer' }));
    await waitFor(() => expect(locks.at(-1)).toBe(true));
    finish();
    await screen.findByLabelText('Transcript (you can edit)');
    expect(locks).toEqual([false, true, false]);
  });
});
