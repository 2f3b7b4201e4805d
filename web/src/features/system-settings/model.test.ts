// @vitest-environment node
// Setting coercions: quotes, booleans, numbers only where a number is expected.
import { describe, expect, it } from 'vitest';
import { coerceSetting, getSettingFrom } from './model';

describe('coerceSetting', () => {
  it.each([
    { name: 'JSON boolean', value: true, fallback: false, want: true },
    { name: 'text true', value: 'true', fallback: false, want: true },
    { name: 'text true in one extra pair of quotes', value: '"true"', fallback: false, want: true },
    { name: 'text false in quotes', value: '"false"', fallback: true, want: false },
    { name: 'two extra pairs lose only one', value: '""true""', fallback: false, want: '"true"' },
    { name: 'numeric text with a number default', value: '42', fallback: 0, want: 42 },
    { name: 'numeric text with a text default', value: '42', fallback: '', want: '42' },
    { name: 'blank text with a number default stays text', value: ' ', fallback: 0, want: ' ' },
    { name: 'other text', value: '"Back soon"', fallback: '', want: 'Back soon' },
    { name: 'a JSON number', value: 7, fallback: '', want: 7 },
    { name: 'null', value: null, fallback: 'x', want: null },
  ])('$name', ({ value, fallback, want }) => {
    expect(coerceSetting(value, fallback)).toEqual(want);
  });

  it('gives the default when no row exists', () => {
    const rows = [{ key: 'a', value: 'true', category: null }];
    expect(getSettingFrom(rows, 'a', false)).toBe(true);
    expect(getSettingFrom(rows, 'missing', 'dflt')).toBe('dflt');
    expect(getSettingFrom(undefined, 'a', false)).toBe(false);
  });
});
