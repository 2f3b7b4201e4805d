// AI-written text shown as text blocks (paragraphs, lists, bold spans) — never as markup.
import { parseSummaryBlocks, type Span } from './answerText';

const spans = (line: Span[]) =>
  line.map((s, i) => (s.bold ? <strong key={i}>{s.text}</strong> : <span key={i}>{s.text}</span>));

export function SummaryText({ text }: { text: string }) {
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="summary-text">
      {parseSummaryBlocks(text).map((block, i) =>
        block.kind === 'paragraph' ? (
          <p key={i}>
            {block.lines.map((line, j) => (
              <span key={j}>
                {j > 0 && <br />}
                {spans(line)}
              </span>
            ))}
          </p>
        ) : block.kind === 'bullets' ? (
          <ul key={i} className="list-disc pl-5">
            {block.items.map((item, j) => (
              <li key={j}>{spans(item)}</li>
            ))}
          </ul>
        ) : (
          <ol key={i} className="list-decimal pl-5">
            {block.items.map((item, j) => (
              <li key={j}>{spans(item)}</li>
            ))}
          </ol>
        ),
      )}
    </div>
  );
}
