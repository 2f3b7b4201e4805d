// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { askProjectChat, readProjectAnswer, type ProjectChatMessage } from './projectChat';

const rateLimited = (e: unknown) => (e as { status?: number }).status === 429;
const conversation: ProjectChatMessage[] = [
  { role: 'user', content: 'q1' },
  { role: 'assistant', content: 'a1', sources: [] },
  { role: 'user', content: 'q2' },
  { role: 'assistant', content: 'a2', sources: [] },
];

describe('project chat', () => {
  it('sends the whole conversation as history and shows the answer with its source meetings', async () => {
    let sent: unknown = null;
    const turn = await askProjectChat(
      conversation,
      'q3',
      async (history) => {
        sent = history;
        return { answer: 'a3', citations: [{ meetingId: 'm1', title: 'Kick-off' }, { title: 'no id' }] };
      },
      rateLimited,
    );
    expect(sent).toEqual(conversation.map(({ role, content }) => ({ role, content })));
    expect(turn.messages.slice(-2)).toEqual([
      { role: 'user', content: 'q3' },
      { role: 'assistant', content: 'a3', sources: [{ meetingId: 'm1', title: 'Kick-off' }] },
    ]);
    expect(turn.input).toBe('');
  });

  it('keeps a rate-limited question on screen, and a retry sends history without it', async () => {
    const limited = await askProjectChat(
      conversation,
      'q3',
      () => Promise.reject(Object.assign(new Error('slow down'), { status: 429 })),
      rateLimited,
    );
    expect(limited.rateLimited).toBe(true);
    expect(limited.messages.at(-1)).toEqual({ role: 'user', content: 'q3', unanswered: true });
    let sent: { content: string }[] = [];
    const retried = await askProjectChat(
      limited.messages,
      'q3',
      async (history) => {
        sent = history;
        return { answer: 'a3' };
      },
      rateLimited,
    );
    expect(sent.map((m) => m.content)).toEqual(['q1', 'a1', 'q2', 'a2']);
    expect(retried.messages.map((m) => m.content)).toEqual(['q1', 'a1', 'q2', 'a2', 'q3', 'a3']);
  });

  it('takes a failed question out of the conversation and puts it back in the input', async () => {
    const turn = await askProjectChat(conversation, 'q3', () => Promise.reject(new Error('down')), rateLimited);
    expect(turn).toMatchObject({ messages: conversation, input: 'q3', rateLimited: false });
  });

  it('reads an answer without text or citations as empty', () =>
    expect(readProjectAnswer(null)).toEqual({ role: 'assistant', content: '', sources: [] }));
});
