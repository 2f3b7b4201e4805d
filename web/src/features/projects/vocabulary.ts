// The project vocabulary editor's rules: input is split at commas and line
// breaks, the stored list plus the new terms is cleaned as the backend cleans
// it, and the result is saved only when it changed.
import { cleanGlossary, MAX_GLOSSARY_TERM_LENGTH, MAX_GLOSSARY_TERMS } from '../../backend';

export const TERM_TOO_LONG = 'Terms can be up to 60 characters.';
export const TOO_MANY_TERMS = 'A project can have up to 100 names and terms.';

export const splitTerms = (input: string) =>
  input
    .split(/[,\r\n]+/)
    .map((t) => t.trim())
    .filter((t) => t !== '');

export interface VocabularyChange {
  terms: string[];
  changed: boolean;
  warnings: string[];
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((t, i) => t === b[i]);

export function addTerms(stored: readonly string[], input: string): VocabularyChange {
  const current = cleanGlossary(stored);
  const added = splitTerms(input);
  const warnings: string[] = [];
  if (added.some((t) => t.length > MAX_GLOSSARY_TERM_LENGTH)) warnings.push(TERM_TOO_LONG);
  const fitting = added.filter((t) => t.length <= MAX_GLOSSARY_TERM_LENGTH);
  const wanted = cleanGlossary([...current, ...fitting]);
  const distinct = new Set([...current, ...fitting].map((t) => t.toLowerCase())).size;
  if (distinct > MAX_GLOSSARY_TERMS) warnings.push(TOO_MANY_TERMS);
  return { terms: wanted, changed: !sameList(wanted, current), warnings };
}

export function removeTerm(stored: readonly string[], term: string): VocabularyChange {
  const current = cleanGlossary(stored);
  const terms = current.filter((t) => t !== term);
  return { terms, changed: terms.length !== current.length, warnings: [] };
}
