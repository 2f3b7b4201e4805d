// Private mode over the one fake shell, playing a core that reports support
// (and one that does not, as this platform's core does): the settings
// block's download with its progress in order, cancel, resume and removal,
// and the transcription flow's download, failure and consent.
import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { Toaster } from 'sonner';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { FakeShell, installFakeShell } from '../../test/fakeShell';
import { PlatformProvider } from '../platform';
import { PrivateModeSettings } from './PrivateModeSettings';
import { PrivateTranscribePanel } from './PrivateTranscribePanel';
import { usePrivateMode } from './usePrivateMode';
import { usePrivateTranscription } from './usePrivateTranscription';

const SIZES = [5992913, 40257283];
function status(over: { supported?: boolean; installed?: boolean; partial?: number } = {}) {
  return {
    supported: over.supported ?? true,
    models: SIZES.map((bytes, i) => ({
      id: `model-${i}`,
      label: `Model ${i}`,
      bytes,
      installed: over.installed ?? false,
      partialBytes: i === 1 ? (over.partial ?? 0) : 0,
    })),
    modelsInstalled: over.installed ?? false,
    modelsBytes: 46250196,
    freeDiskBytes: 12_000_000_000,
    downloading: false,
    transcribing: false,
  };
}

let shell: FakeShell;
let uninstall: () => void;
let client: QueryClient;

beforeAll(() => {
  Object.defineProperty(navigator, 'platform', { value: 'Linux x86_64', configurable: true });
});

function setUp() {
  ({ shell, uninstall } = installFakeShell(new FakeShell()));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
}

afterEach(() => {
  uninstall();
  window.localStorage.clear();
});

const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={client}>
    <PlatformProvider>
      <Toaster />
      {children}
    </PlatformProvider>
  </QueryClientProvider>
);

/** A download the test drives: messages go out when asked, the answer when asked. */
function scriptedDownload() {
  let channel: unknown;
  let finish: (v: unknown) => void = () => {};
  let fail: (e: unknown) => void = () => {};
  shell.handle('download_speaker_models', (args) => {
    channel = args.onProgress;
    return new Promise((resolve, reject) => {
      finish = resolve;
      fail = reject;
    });
  });
  return {
    started: () => channel !== undefined,
    send: (received: number) => shell.send(channel, { modelId: 'model-1', received, total: 46250196 }),
    finish: () => finish(null),
    cancelled: () => fail({ code: 'cancelled', message: 'Cancelled' }),
  };
}

describe('the private-mode settings block', () => {
  it('says that private mode is unavailable here when the core reports no support', async () => {
    setUp();
    shell.handle('private_mode_status', () => status({ supported: false }));
    window.localStorage.setItem('qz.privateMode.preferOnDevice', 'true');
    render(<PrivateModeSettings />, { wrapper });
    expect(
      await screen.findByText(
        'Private mode is not available on this computer. Recordings are transcribed in the cloud.',
      ),
    ).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Private mode' })).toBeTruthy();
    expect(screen.queryByRole('switch')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
    expect(shell.calls.map((c) => c.cmd)).toEqual(['private_mode_status']);
  });

  it('downloads with progress in order, cancels, and then offers to resume', async () => {
    setUp();
    let current = status();
    shell.handle('private_mode_status', () => current);
    shell.handle('cancel_model_download', () => null);
    const download = scriptedDownload();
    render(<PrivateModeSettings />, { wrapper });
    expect(await screen.findByText('Not downloaded · 12.0 GB free on this computer')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(download.started()).toBe(true));
    expect(screen.getByText('Downloading speaker models… 0%')).toBeTruthy();
    for (const [received, text] of [
      [5992913, '13%'],
      [23125098, '50%'],
      [40000000, '86%'],
    ] as const) {
      act(() => download.send(received));
      expect(screen.getByText(`Downloading speaker models… ${text}`)).toBeTruthy();
    }

    fireEvent.click(screen.getByRole('button', { name: 'Cancel download' }));
    expect(shell.calls.map((c) => c.cmd)).toContain('cancel_model_download');
    current = status({ partial: 1000 });
    act(() => download.cancelled());
    expect(await screen.findByRole('button', { name: 'Resume download' })).toBeTruthy();
    // A cancel is not a failure: no error notice.
    expect(screen.queryByText('Cancelled')).toBeNull();
  });

  it('removes installed models and tells how much was freed', async () => {
    setUp();
    let current = status({ installed: true });
    shell.handle('private_mode_status', () => current);
    shell.handle('delete_speaker_models', () => {
      current = status();
      return 46250196;
    });
    render(<PrivateModeSettings />, { wrapper });
    expect(await screen.findByText(/^Downloaded \(46 MB\)/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(await screen.findByText('Speaker models removed, 46 MB freed.')).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Download' })).toBeTruthy();
  });

  it('shows a removal refused as busy', async () => {
    setUp();
    shell.handle('private_mode_status', () => status({ installed: true }));
    shell.handle('delete_speaker_models', () => {
      throw { code: 'busy', message: 'Another private transcription is already running' };
    });
    render(<PrivateModeSettings />, { wrapper });
    fireEvent.click(await screen.findByRole('button', { name: 'Remove' }));
    expect(await screen.findByText('Another private transcription is already running')).toBeTruthy();
  });
});

describe('one private transcription', () => {
  const transcript = { text: 'Hello', segments: [], durationSeconds: 3.5, engine: 'e', locale: 'en', speakerCount: 2 };

  function useBoth() {
    const privateMode = usePrivateMode();
    return usePrivateTranscription(privateMode);
  }

  it('downloads the models for two speakers, then transcribes with stage progress', async () => {
    setUp();
    let installed = false;
    shell.handle('private_mode_status', () => status({ installed }));
    const download = scriptedDownload();
    let transcribeChannel: unknown;
    let answer: (v: unknown) => void = () => {};
    shell.handle('transcribe_recording', (args) => {
      transcribeChannel = args.onProgress;
      return new Promise((resolve) => (answer = resolve));
    });
    const { result } = renderHook(useBoth, { wrapper });
    await waitFor(() => expect(result.current.available).toBe(true));
    expect(result.current.target).toBe('cloud');

    await act(async () => void (await result.current.start('/rec/a.ogg')));
    expect(result.current.state).toEqual({ kind: 'needs_model', speakers: 2 });

    let finished: Promise<unknown> = Promise.resolve();
    act(() => void (finished = result.current.downloadAndStart('/rec/a.ogg')));
    await waitFor(() => expect(download.started()).toBe(true));
    act(() => download.send(23125098));
    expect(result.current.state).toMatchObject({ kind: 'downloading', received: 23125098 });
    installed = true;
    act(() => download.finish());
    await waitFor(() => expect(transcribeChannel).toBeDefined());
    act(() => shell.send(transcribeChannel, { stage: 'transcribing', fraction: 0.5 }));
    expect(result.current.state).toMatchObject({ kind: 'transcribing', stage: 'transcribing', fraction: 0.5 });
    act(() => answer(transcript));
    await act(async () => void (await finished));
    expect(result.current.state).toEqual({ kind: 'transcribed' });
    expect(result.current.result).toEqual(transcript);
    expect(shell.calls.find((c) => c.cmd === 'transcribe_recording')?.args).toMatchObject({
      filePath: '/rec/a.ogg',
      speakers: 2,
      locale: null,
    });
  });

  it('fails on "unavailable" with this computer named, and reaches the cloud only through consent', async () => {
    setUp();
    shell.handle('private_mode_status', () => status({ installed: true }));
    shell.handle('transcribe_recording', () => {
      throw { code: 'unavailable', message: 'the core text' };
    });
    window.localStorage.setItem('qz.privateMode.preferOnDevice', 'true');
    const { result } = renderHook(useBoth, { wrapper });
    await waitFor(() => expect(result.current.target).toBe('on_device'));
    await act(async () => void (await result.current.start('/rec/a.ogg')));
    const failed = { kind: 'failed', code: 'unavailable', message: 'Private mode is not available on this computer' };
    expect(result.current.state).toEqual(failed);
    act(() => result.current.askCloud());
    act(() => result.current.declineCloud());
    expect(result.current.state).toEqual(failed);
    act(() => result.current.askCloud());
    act(() => result.current.consentToCloud());
    expect(result.current.state).toEqual({ kind: 'cloud' });
  });

  it('cancels a running transcription through the core', async () => {
    setUp();
    shell.handle('private_mode_status', () => status({ installed: true }));
    shell.handle('cancel_transcription', () => null);
    let reject: (e: unknown) => void = () => {};
    shell.handle('transcribe_recording', () => new Promise((_r, j) => (reject = j)));
    const { result } = renderHook(useBoth, { wrapper });
    await waitFor(() => expect(result.current.available).toBe(true));
    act(() => void result.current.start('/rec/a.ogg'));
    await waitFor(() => expect(result.current.state.kind).toBe('transcribing'));
    act(() => result.current.cancel());
    expect(result.current.state).toEqual({ kind: 'cancelled', partialKept: false });
    await act(async () => reject({ code: 'cancelled', message: 'Cancelled' }));
    expect(result.current.state).toEqual({ kind: 'cancelled', partialKept: false });
    expect(shell.calls.map((c) => c.cmd)).toContain('cancel_transcription');
  });
});

describe('the transcribe panel', () => {
  function Panel({ onCloud }: { onCloud: () => void }) {
    const transcription = usePrivateTranscription(usePrivateMode());
    return (
      <PrivateTranscribePanel
        transcription={transcription}
        recordingPath="/rec/a.ogg"
        onCloudTranscribe={onCloud}
        cloudBusy={false}
      />
    );
  }

  it('reaches the cloud after a failure only through the consent dialog', async () => {
    setUp();
    shell.handle('private_mode_status', () => status({ installed: true }));
    shell.handle('transcribe_recording', () => {
      throw { code: 'unavailable', message: 'the core text' };
    });
    window.localStorage.setItem('qz.privateMode.preferOnDevice', 'true');
    const onCloud = vi.fn();
    render(<Panel onCloud={onCloud} />, { wrapper });
    fireEvent.click(await screen.findByRole('button', { name: 'Transcribe on this computer' }));
    expect(
      await screen.findByText(
        'This recording could not be transcribed on this computer. Private mode is not available on this computer',
      ),
    ).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Transcribe in the cloud instead…' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Keep it on this computer' }));
    await waitFor(() => expect(screen.queryByText('Use cloud transcription?')).toBeNull());
    expect(onCloud).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Transcribe in the cloud instead…' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Upload and transcribe' }));
    await waitFor(() => expect(onCloud).toHaveBeenCalledTimes(1));
    expect(screen.getByRole('button', { name: 'Transcribe Recording' })).toBeTruthy();
  });
});
