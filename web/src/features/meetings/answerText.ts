// AI text as the page shows it: chat answers without the segment markers the
// model writes, and summaries as plain text blocks (lists, paragraphs, bold
// spans) — never as markup.

const SEG_GROUP = /[ \t]*[[(]\s*SEG-\d+(?:\s*(?:,|;|&|\band\b)\s*(?:SEG-)?\d+)*\s*[\])]/gi;
const SEG_BARE = /[ \t]*\bSEG-\d+\b/gi;

/** "…left the format open [SEG-8]." → "…left the format open." */
export function stripSegmentMarkers(answer: string): string {
  return answer
    .replace(SEG_GROUP, '')
    .replace(SEG_BARE, '')
    .replace(/[ \t]+([.,;:!?)])/g, '$1')
    .replace(/[ \t]+/g, ' ')
    .replace(/[ \t]+\n/g, '\n')
    .trim();
}

export interface Span {
  text: string;
  bold: boolean;
}
export type SummaryBlock = { kind: 'paragraph'; lines: Span[][] } | { kind: 'bullets' | 'numbered'; items: Span[][] };

/** Plain and bold spans of one line ("**x**" or "__x__" is bold); an empty line is one empty span. */
export function spansOf(line: string): Span[] {
  const spans: Span[] = [];
  const bold = /\*\*(.+?)\*\*|__(.+?)__/g;
  let at = 0;
  for (let m = bold.exec(line); m !== null; m = bold.exec(line)) {
    if (m.index > at) spans.push({ text: line.slice(at, m.index), bold: false });
    spans.push({ text: m[1] ?? m[2] ?? '', bold: true });
    at = m.index + m[0].length;
  }
  if (at < line.length) spans.push({ text: line.slice(at), bold: false });
  return spans.length ? spans : [{ text: '', bold: false }];
}

export function parseSummaryBlocks(text: string): SummaryBlock[] {
  const blocks: SummaryBlock[] = [];
  let open: SummaryBlock | null = null;
  for (const raw of text.replace(/\r\n?/g, '\n').split('\n')) {
    const line = raw.trimEnd();
    if (line.trim() === '') {
      open = null;
      continue;
    }
    const bullet = /^\s*[*\-•]\s+(.*)$/.exec(line);
    const numbered = bullet ? null : /^\s*\d+[.)]\s+(.*)$/.exec(line);
    const kind = bullet ? 'bullets' : numbered ? 'numbered' : 'paragraph';
    if (kind === 'paragraph') {
      if (open?.kind === 'paragraph') open.lines.push(spansOf(line.trim()));
      else blocks.push((open = { kind: 'paragraph', lines: [spansOf(line.trim())] }));
      continue;
    }
    const content = (bullet ?? numbered)?.[1] ?? '';
    if (open && open.kind === kind) open.items.push(spansOf(content));
    else blocks.push((open = { kind, items: [spansOf(content)] }));
  }
  return blocks;
}
