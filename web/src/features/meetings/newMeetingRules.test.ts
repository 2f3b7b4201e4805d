// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  audioMimeToExt,
  buildRecordingDisplayName,
  contentRefusal,
  meetingTitle,
  selectMeetingAudio,
  titleFromTranscript,
  transcriptionProgress,
} from './newMeetingRules';

describe('titleFromTranscript', () => {
  it.each([
    [
      'labelled lines: the words after the label, cut at a word boundary',
      'Ana Lopez: We need to settle the roadmap for the next two quarters before the board meets\nBen: Agreed.',
      'We need to settle the roadmap for the next two quarters…',
    ],
    ['a one-line heading stays whole', 'Roadmap review: Q4 priorities', 'Roadmap review: Q4 priorities'],
    ['timestamps and generic labels go', '[00:12] Speaker 1: Hello team\n(00:01:02) Speaker 2: hi', 'Hello team'],
    ['skips lines without letters or digits', '---\n\n  Kickoff   call  ', 'Kickoff call'],
    ['no usable line', '...\n--', ''],
    ['no blank past character 30: cut at 60', 'x'.repeat(70), `${'x'.repeat(60)}…`],
  ])('%s', (_name, text, title) => {
    expect(titleFromTranscript(text)).toBe(title);
  });
});

describe('meeting title rules', () => {
  const base = { title: '', uploadFileName: null, transcriptFileName: null, transcript: '', meetingDate: '2026-10-15' };
  it.each([
    ['the typed title', { title: ' Retro ' }, 'Retro'],
    ['the uploaded file without its last extension', { uploadFileName: 'team.call.ogg' }, 'team.call'],
    ['the transcript file', { transcriptFileName: 'notes.docx' }, 'notes'],
    ['the transcript', { transcript: 'Kickoff' }, 'Kickoff'],
    ['the date', {}, 'Meeting Oct 15, 2026'],
  ])('%s', (_name, change, title) => {
    expect(meetingTitle({ ...base, ...change })).toBe(title);
  });
});

describe('audio and names', () => {
  it.each([
    ['audio/ogg; codecs=opus', 'ogg'],
    ['audio/wav', 'wav'],
    ['audio/x-m4a', 'm4a'],
    ['audio/mp4', 'm4a'],
    ['audio/mpeg', 'mp3'],
    ['audio/flac', 'webm'],
    [null, 'webm'],
  ])('%s → %s', (type, ext) => expect(audioMimeToExt(type)).toBe(ext));

  it.each([
    ['2026-12-16', 'P'.repeat(45), 'Sync', `2026-12-16 ${'P'.repeat(40)} - Sync`],
    ['2026-12-16', null, '', '2026-12-16 Meeting'],
    ['2026-12-16', 'Apollo', 'T'.repeat(90), `2026-12-16 Apollo - ${'T'.repeat(80)}`],
  ])('display name %#', (date, project, title, name) => {
    expect(buildRecordingDisplayName(date, project, title)).toBe(name);
  });

  const choice = {
    hasAudioFile: true,
    hasRecording: true,
    recordingPath: '/r.ogg',
    recordingStaysLocal: false,
    privateRun: false,
  };
  it.each([
    ['upload_audio', {}, { upload: 'file', recordingPath: null }],
    ['live_recording', {}, { upload: 'recording', recordingPath: '/r.ogg' }],
    ['live_recording', { recordingStaysLocal: true }, { upload: null, recordingPath: '/r.ogg' }],
    ['live_recording', { privateRun: true }, { upload: null, recordingPath: '/r.ogg' }],
    ['paste_transcript', {}, { upload: null, recordingPath: null }],
  ] as const)('audio choice in %s %o', (mode, change, expected) => {
    expect(selectMeetingAudio({ ...choice, mode, ...change })).toEqual(expected);
  });
});

describe('content checks and progress', () => {
  const none = {
    hasAudioFile: false,
    hasRecording: false,
    transcript: '',
    hasTranscriptFile: false,
    audioTranscribed: false,
  };
  it.each([
    ['live_recording', none, 'Record your meeting first'],
    ['paste_transcript', none, 'Please provide content'],
    ['upload_audio', { ...none, hasAudioFile: true }, 'Please transcribe audio first'],
    ['live_recording', { ...none, hasRecording: true }, 'Please transcribe recording first'],
    ['live_recording', { ...none, hasRecording: true, audioTranscribed: true, transcript: 'x' }, null],
  ] as const)('%s %#', (mode, input, title) => {
    expect(contentRefusal({ mode, ...input })?.title ?? null).toBe(title);
  });

  it.each([
    [1_048_576 * 10, 0, '~18s remaining', 0],
    [1_048_576 * 100, 10, '~2:23 remaining', (10 / 153) * 100],
    [100, 100, 'Almost done...', 95],
  ])('%i bytes after %i s', (bytes, elapsed, text, percent) => {
    const p = transcriptionProgress(bytes, elapsed);
    expect(p.text).toBe(text);
    expect(p.percent).toBeCloseTo(percent);
  });
});
