// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EdgeFunctionError, type VariantRow } from '../../backend';
import { recapFailureToast, requestAudioRecap } from './audioRecap';
import { CopyRefused, createCopyRunner, type CopyApi, type CopyParent } from './summaryCopies';

const parent: CopyParent = { type: 'mom_summary', id: 'mom-1' };
const row = (id: string) => ({ id }) as VariantRow;

function fakeApi(pending: { translated?: boolean; refined?: boolean } = {}) {
  const calls: string[] = [];
  let release: () => void = () => {};
  const gate = new Promise<void>((r) => (release = r));
  const api: CopyApi = {
    translate: async (_p, target) => (calls.push(`translate ${target}`), await gate, row('t1')),
    refine: async (_p, tone, from) => (calls.push(`refine ${tone} ${from}`), row('r1')),
    hasPending: async (_p, kind) => pending[kind] ?? false,
    setActive: async (id) => void calls.push(`active ${id}`),
    deactivate: async (id) => void calls.push(`deactivate ${id}`),
  };
  return { api, calls, release };
}

describe('createCopyRunner', () => {
  it.each([
    [{ language: 'fr', refine: false, tone: 'neutral' }, 'applied', ['translate fr', 'active t1']],
    [{ language: 'fr', refine: true, tone: 'casual' }, 'applied', ['translate fr', 'refine casual t1', 'active r1']],
    [{ language: 'auto', refine: true, tone: '' }, 'applied', ['refine neutral null', 'active r1']],
    [{ language: 'auto', refine: false, tone: 'neutral' }, 'reverted', ['deactivate v9']],
  ])('%j → %s %j', async (options, outcome, calls) => {
    const fake = fakeApi();
    fake.release();
    expect(await createCopyRunner(fake.api).apply(parent, options, 'v9')).toBe(outcome);
    expect(fake.calls).toEqual(calls);
  });

  it('refuses a second translation of the same parent while the first runs on the page, then allows it', async () => {
    const fake = fakeApi();
    const runner = createCopyRunner(fake.api);
    const options = { language: 'de', refine: false, tone: 'neutral' };
    const first = runner.apply(parent, options, null);
    await expect(runner.apply(parent, options, null)).rejects.toEqual(
      new CopyRefused('A translation is already in progress.'),
    );
    fake.release();
    await first;
    await expect(runner.apply(parent, options, null)).resolves.toBe('applied');
  });

  it.each([
    [
      'translated' as const,
      { language: 'de', refine: false, tone: 'neutral' },
      'A translation is already in progress for this content.',
    ],
    [
      'refined' as const,
      { language: 'auto', refine: true, tone: 'formal' },
      'A refine is already in progress for this content.',
    ],
  ])('refuses while the table holds a pending %s copy', async (kind, options, text) => {
    const fake = fakeApi({ [kind]: true });
    fake.release();
    await expect(createCopyRunner(fake.api).apply(parent, options, null)).rejects.toEqual(new CopyRefused(text));
    expect(fake.calls).toEqual([]);
  });
});

describe('audio recap', () => {
  it('asks for a two-minute recap of the minutes and reads the answer', async () => {
    const sent: unknown[] = [];
    const answer = await requestAudioRecap('mom-1', async (name, body) => {
      sent.push([name, body]);
      return { script: 'Hi', durationSeconds: 3, wordCount: 1 };
    });
    expect(sent).toEqual([['generate-audio-recap', { momId: 'mom-1', targetMinutes: 2 }]]);
    expect(answer).toEqual({ script: 'Hi', durationSeconds: 3, wordCount: 1, audioPath: null });
  });

  it.each([
    [
      new EdgeFunctionError('busy', 409),
      { title: 'Generation in progress', description: 'An audio recap is already being generated.' },
    ],
    [new EdgeFunctionError('slow down', 429), { title: 'Rate limit exceeded' }],
    [new EdgeFunctionError('Minutes not found', 404), { title: 'Generation failed', description: 'Minutes not found' }],
  ])('%s → %j', (error, toast) => {
    expect(recapFailureToast(error)).toEqual(toast);
  });
});
