// A project's vocabulary, cleaned the way the backend cleans it: at most 100
// terms of at most 60 characters, trimmed; empty and over-long terms and terms
// with a line break are dropped, and so are repeats ignoring case (the first
// is kept).
export const MAX_GLOSSARY_TERMS = 100;
export const MAX_GLOSSARY_TERM_LENGTH = 60;

export function cleanGlossary(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const terms: string[] = [];
  for (const item of value) {
    if (typeof item !== 'string') continue;
    const term = item.trim();
    if (!term || term.length > MAX_GLOSSARY_TERM_LENGTH || /[\r\n]/.test(term)) continue;
    const folded = term.toLowerCase();
    if (seen.has(folded)) continue;
    seen.add(folded);
    terms.push(term);
    if (terms.length === MAX_GLOSSARY_TERMS) break;
  }
  return terms;
}
