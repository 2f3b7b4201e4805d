// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { askQuestion, readChatAnswer, type ChatMessage } from './transcriptChat';

const conversation = (n: number): ChatMessage[] =>
  Array.from({ length: n }, (_, i) => ({ role: i % 2 ? 'assistant' : 'user', content: `m${i}` }));

describe('transcript chat', () => {
  it('sends at most the last 10 messages as history and shows the answer without segment markers', async () => {
    let sent: { role: string; content: string }[] = [];
    const result = await askQuestion(conversation(14), 'Who decided?', async (history) => {
      sent = history;
      return {
        answer: 'Ana left the format open [SEG-8].',
        citations: [{ sequence_order: 8, speaker: 'Ana', start_seconds: 12, snippet: 'open' }],
      };
    });
    expect(sent.map((m) => m.content)).toEqual(['m4', 'm5', 'm6', 'm7', 'm8', 'm9', 'm10', 'm11', 'm12', 'm13']);
    expect(result.messages.slice(-2)).toEqual([
      { role: 'user', content: 'Who decided?' },
      {
        role: 'assistant',
        content: 'Ana left the format open.',
        citations: [{ sequenceOrder: 8, speaker: 'Ana', startSeconds: 12, snippet: 'open' }],
      },
    ]);
  });

  it('removes the question after a failure', async () => {
    const before = conversation(2);
    const result = await askQuestion(before, 'Anything?', () =>
      Promise.reject(Object.assign(new Error('rate'), { status: 429 })),
    );
    expect(result.messages).toEqual(before);
    expect(result.error).toBeInstanceOf(Error);
  });

  it('drops malformed citations and reads an answer without text as empty', () => {
    expect(readChatAnswer({ citations: [null, { speaker: 'x' }, { segment: 3, text: 'hi' }] })).toEqual({
      role: 'assistant',
      content: '',
      citations: [{ sequenceOrder: 3, speaker: 'Unknown', startSeconds: null, snippet: 'hi' }],
    });
  });
});
