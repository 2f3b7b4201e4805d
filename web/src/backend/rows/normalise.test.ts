// @vitest-environment node
// Normalisers shared with the backend: audio object paths, the project
// vocabulary, and the stored draft document.
import { describe, expect, it } from 'vitest';
import { audioObjectPath, meetingAudioKey } from './audioPath';
import { coerceDraftDocument, coverageNote, decodeProjectDraft } from './drafts';
import { cleanGlossary } from './glossary';

describe('audioObjectPath', () => {
  it.each([
    { stored: 'u1/m1.webm', want: 'u1/m1.webm' },
    { stored: 'meeting-files/u1/m1.webm', want: 'u1/m1.webm' },
    { stored: ' http://127.0.0.1:54321/storage/v1/object/public/meeting-files/u1/m1.webm ', want: 'u1/m1.webm' },
    { stored: 'https://x.example.com/storage/v1/object/sign/meeting-files/u1/m1.webm?token=abc', want: 'u1/m1.webm' },
    { stored: 'u1/meeting-files/recaps/mom1.mp3', want: 'recaps/mom1.mp3' },
    { stored: '', want: null },
    { stored: '   ', want: null },
    { stored: null, want: null },
    { stored: 'meeting-files/', want: null },
  ])('$stored', ({ stored, want }) => {
    expect(audioObjectPath(stored)).toBe(want);
  });

  it.each([
    { file: 'take.ogg', want: 'u1/m1.ogg' },
    { file: 'a.b.m4a', want: 'u1/m1.m4a' },
    { file: 'noext', want: 'u1/m1.webm' },
    { file: 'trailing.', want: 'u1/m1.webm' },
  ])('meetingAudioKey of $file', ({ file, want }) => {
    expect(meetingAudioKey('u1', 'm1', file)).toBe(want);
  });
});

describe('cleanGlossary', () => {
  it.each([
    { name: 'trims and drops empties', terms: ['  Kafka  ', '', '   '], want: ['Kafka'] },
    { name: 'repeats ignoring case keep the first', terms: ['gRPC', 'GRPC', 'grpc'], want: ['gRPC'] },
    { name: 'line breaks', terms: ['two\nlines', 'ok\r'], want: ['ok'] },
    { name: 'over-long terms', terms: ['x'.repeat(61), 'y'.repeat(60)], want: ['y'.repeat(60)] },
    { name: 'not text', terms: [1, null, { t: 'x' }, 'fine'], want: ['fine'] },
    { name: 'not a list', terms: 'Kafka', want: [] },
  ])('$name', ({ terms, want }) => {
    expect(cleanGlossary(terms)).toEqual(want);
  });

  it('keeps at most 100 terms', () => {
    const terms = Array.from({ length: 150 }, (_, i) => `term ${i}`);
    expect(cleanGlossary(['', ...terms])).toEqual(terms.slice(0, 100));
  });
});

describe('coerceDraftDocument', () => {
  it.each([
    {
      name: 'sections as a string',
      doc: { title: 'Plan', sections: 'oops' },
      want: { title: 'Plan', sections: [], open_questions: [] },
    },
    { name: 'no document', doc: null, want: { title: 'Draft', sections: [], open_questions: [] } },
    { name: 'not JSON text', doc: '{"title":', want: { title: 'Draft', sections: [], open_questions: [] } },
    { name: 'JSON text', doc: '{"title":" T "}', want: { title: 'T', sections: [], open_questions: [] } },
    { name: 'numeric title', doc: { title: 2027 }, want: { title: '2027', sections: [], open_questions: [] } },
    {
      name: 'items, citations and headings',
      doc: {
        title: '  ',
        sections: [
          {
            heading: '',
            items: [
              'plain',
              {
                text: ' cited ',
                citations: [
                  { meeting_id: 'm1', quote: 'q' },
                  { meeting_id: 'm1' },
                  { quote: 'x' },
                  { meeting_id: 'm2', quote: '' },
                ],
              },
              { text: '' },
              42,
            ],
          },
          { heading: 'Empty', items: [] },
          'junk',
        ],
        open_questions: ['Why?', { text: 'When?', why: 'dates' }, { text: '' }, ''],
      },
      want: {
        title: 'Draft',
        sections: [
          {
            heading: 'Untitled section',
            items: [
              { text: 'plain', citations: [] },
              { text: 'cited', citations: [{ meeting_id: 'm1', quote: 'q' }, { meeting_id: 'm2' }] },
            ],
          },
        ],
        open_questions: [
          { text: 'Why?', why: '' },
          { text: 'When?', why: 'dates' },
        ],
      },
    },
  ])('$name', ({ doc, want }) => {
    expect(coerceDraftDocument(doc)).toEqual(want);
  });

  it.each([
    {
      coverage: { meetings_used: 3, meetings_reviewed: 10 },
      kept: true,
      note: 'the 3 most recent of 10 reviewed meetings',
    },
    { coverage: { meetings_used: 4, meetings_reviewed: 4 }, kept: true, note: null },
    { coverage: { meetings_used: 5, meetings_reviewed: 4 }, kept: false, note: null },
    { coverage: { meetings_used: 1.5, meetings_reviewed: 4 }, kept: false, note: null },
    { coverage: { meetings_used: -1, meetings_reviewed: 4 }, kept: false, note: null },
    { coverage: { meetings_used: '3', meetings_reviewed: 4 }, kept: false, note: null },
  ])('coverage $coverage', ({ coverage, kept, note }) => {
    const doc = coerceDraftDocument({ title: 'T', coverage });
    expect(doc.coverage !== undefined).toBe(kept);
    expect(coverageNote(doc.coverage)).toBe(note);
  });

  it('a draft row with a malformed document still decodes', () => {
    expect(decodeProjectDraft({ id: 'd1', draft_type: 'prd', content: { sections: 'x' }, meeting_ids: null })).toEqual({
      id: 'd1',
      draft_type: 'prd',
      content: { title: 'Draft', sections: [], open_questions: [] },
      meeting_ids: [],
      created_at: '',
    });
  });
});
