// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { addTerms, removeTerm, splitTerms, TERM_TOO_LONG, TOO_MANY_TERMS } from './vocabulary';

describe('project vocabulary', () => {
  it('splits at commas and line breaks, trims and drops empty pieces', () =>
    expect(splitTerms(' Northwind ,\nSLA\r\n\n, ,José Álvarez')).toEqual(['Northwind', 'SLA', 'José Álvarez']));

  it.each([
    ['a new term is added after the stored ones', ['SLA'], 'Northwind', ['SLA', 'Northwind'], true, []],
    ['a repeat ignoring case changes nothing', ['SLA'], 'sla, SLA', ['SLA'], false, []],
    [
      'an over-long term warns and is left out',
      ['SLA'],
      `${'x'.repeat(61)}, Kappa`,
      ['SLA', 'Kappa'],
      true,
      [TERM_TOO_LONG],
    ],
    ['only over-long input warns and saves nothing', [], 'y'.repeat(61), [], false, [TERM_TOO_LONG]],
  ])('%s', (_name, stored, input, terms, changed, warnings) =>
    expect(addTerms(stored, input)).toEqual({ terms, changed, warnings }),
  );

  it('cuts the list at 100 terms with a warning', () => {
    const stored = Array.from({ length: 99 }, (_, i) => `t${i}`);
    const result = addTerms(stored, 'a, b');
    expect(result.terms).toHaveLength(100);
    expect(result.terms.at(-1)).toBe('a');
    expect(result.warnings).toEqual([TOO_MANY_TERMS]);
  });

  it('removes one term and saves only when it was there', () => {
    expect(removeTerm(['SLA', 'Kappa'], 'SLA')).toEqual({ terms: ['Kappa'], changed: true, warnings: [] });
    expect(removeTerm(['SLA'], 'Nope').changed).toBe(false);
  });
});
