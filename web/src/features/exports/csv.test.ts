import { describe, expect, it } from 'vitest';
import { escapeCSV, generateCSVContent } from './csv';
import { sanitizeFileName } from './fileNames';

describe('escapeCSV', () => {
  it.each([
    ['=HYPERLINK(1)', `"'=HYPERLINK(1)"`],
    ['+SUM(A1)', `"'+SUM(A1)"`],
    ['@cmd', `"'@cmd"`],
    ['\tindent', `"'\tindent"`],
    ['\rreturn', `"'\rreturn"`],
    ['- item', `"'- item"`],
    ['-3', '"-3"'],
    ['+12.5%', '"+12.5%"'],
    ['-', '"-"'],
    ['-1e5', `"'-1e5"`],
    ['Smith, J.', '"Smith, J."'],
    ['say "hi"', '"say ""hi"""'],
    ['', '""'],
  ])('text %j → %s', (cell, expected) => expect(escapeCSV(cell)).toBe(expected));

  it.each([
    [-3, '"-3"'],
    [true, '"true"'],
    [null, '""'],
    [undefined, '""'],
  ])('value %j → %s', (cell, expected) => expect(escapeCSV(cell)).toBe(expected));

  it('joins a header and rows without a final line feed', () => {
    expect(
      generateCSVContent(
        ['#', 'Task'],
        [
          [1, '=x'],
          [2, null],
        ],
      ),
    ).toBe('"#","Task"\n"1","\'=x"\n"2",""');
  });
});

describe('sanitizeFileName', () => {
  it.each([
    ['Q3 plan: final', 'Q3_plan__final'],
    ['a/b\\c', 'a_b_c'],
    ['Café 😀', 'Caf___'],
    ['', ''],
  ])('%j → %j', (text, expected) => expect(sanitizeFileName(text)).toBe(expected));
});
