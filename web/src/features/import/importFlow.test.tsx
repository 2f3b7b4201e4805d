// The import's dialogs and hand-off in the page: confirmation with the
// title from the file name, one "Import cancelled" per cancel, the error
// dialog's texts, a video whose sound cannot be used, and the form's title.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Toaster } from 'sonner';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { AudioImportField } from './AudioImportField';
import { AudioExtractionError } from './extract';
import { handOffImport } from './handoff';
import type { ImportValidationResult } from './model';
import type { ConfirmedImport, ImportServices } from './useAudioImport';
import { validateImportFile } from './validate';

beforeAll(() => {
  URL.createObjectURL = () => 'blob:preview';
  URL.revokeObjectURL = () => {};
});

const WAV = new Uint8Array([0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x41, 0x56, 0x45]);
const services = (over: Partial<ImportServices> = {}): ImportServices => ({
  validate: (file, limits) =>
    validateImportFile(file, limits, { probeDuration: async () => 90, estimateStorage: null }),
  extractAudio: async () => {
    throw new AudioExtractionError('This video has no sound to transcribe.', 'no_audio');
  },
  ...over,
});

function choose(file: File) {
  fireEvent.change(screen.getByTestId('audio-import-input'), { target: { files: [file] } });
}

function setUp(over: Partial<ImportServices> = {}) {
  const imported: ConfirmedImport[] = [];
  render(
    <>
      <Toaster />
      <AudioImportField onImported={(c) => imported.push(c)} services={services(over)} />
    </>,
  );
  return imported;
}

describe('the import dialogs', () => {
  it('confirms with the title made from the file name and hands the typed bytes over', async () => {
    const imported = setUp();
    choose(new File([WAV], 'team_sync-2024.final.wav', { type: 'audio/wav' }));
    const field = await screen.findByLabelText(/Meeting Title/);
    expect((field as HTMLInputElement).value).toBe('team sync 2024.final');
    expect(screen.getByText('Preview may be limited for this audio format')).toBeTruthy();
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Import & Transcribe' }));
    await waitFor(() => expect(imported).toHaveLength(1));
    expect(imported[0]).toMatchObject({ meetingTitle: 'team sync 2024.final', metadata: { mimeType: 'audio/wav' } });
    expect(imported[0]!.blob.type).toBe('audio/wav');
    expect(await screen.findByText('Audio imported')).toBeTruthy();
  });

  it('shows "Import cancelled" once per cancel', async () => {
    const imported = setUp();
    choose(new File([WAV], 'a.wav', { type: 'audio/wav' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByText('Import Audio File')).toBeNull());
    expect(await screen.findAllByText('Import cancelled')).toHaveLength(1);
    expect(imported).toEqual([]);
  });

  it.each([
    ['an empty file', new File([], 'empty.wav', { type: 'audio/wav' }), 'Empty File'],
    [
      'a FLAC file',
      new File([new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0])], 'a.flac', { type: 'audio/flac' }),
      'FLAC files are not supported. Please convert to MP3 or M4A.',
    ],
    ['a video without sound', new File([new Uint8Array(8)], 'clip.mov'), 'This video has no sound to transcribe.'],
  ])('explains why %s cannot be imported', async (_name, file, text) => {
    setUp();
    choose(file);
    expect(await screen.findByText('Cannot Import File')).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Got It' }));
    await waitFor(() => expect(screen.queryByText('Cannot Import File')).toBeNull());
  });

  it('turns an unexpected failure into "File May Be Corrupted"', async () => {
    setUp({ validate: vi.fn(async (): Promise<ImportValidationResult> => Promise.reject(new Error('boom'))) });
    choose(new File([WAV], 'a.wav', { type: 'audio/wav' }));
    expect(await screen.findByText('File May Be Corrupted')).toBeTruthy();
  });
});

describe('the hand-off to the New Meeting form', () => {
  const confirmed = (title: string): ConfirmedImport => ({
    blob: new Blob([WAV], { type: 'audio/wav' }),
    metadata: {
      fileName: 'a.wav',
      mimeType: 'audio/wav',
      sizeBytes: 12,
      durationSeconds: 1,
      needsConversion: false,
      sourceFormat: 'audio/wav',
      formatLabel: 'WAV',
    },
    meetingTitle: title,
  });

  it.each([
    ['an empty title takes the import', '', null, 'New'],
    ['the previous import’s title is replaced', 'Old', 'Old', 'New'],
    ['a title the user typed stays', 'Mine', 'Old', 'Mine'],
  ])('%s', (_name, title, previousImportedTitle, expected) => {
    const handoff = handOffImport(confirmed('New'), { title, previousImportedTitle });
    expect(handoff).toMatchObject({ title: expected, importedTitle: 'New', transcript: '', transcribed: false });
    expect(handoff.audioFile).toMatchObject({ name: 'a.wav', type: 'audio/wav', size: 12 });
  });
});
