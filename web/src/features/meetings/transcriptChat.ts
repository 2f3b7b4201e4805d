// The transcript chat's conversation: what is sent as history (the last 10
// messages), how an answer is shown (without segment markers), and that a
// failed question leaves the conversation as it was.
import { stripSegmentMarkers } from './answerText';

export const CHAT_HISTORY_LIMIT = 10;

export interface ChatCitation {
  sequenceOrder: number;
  speaker: string;
  startSeconds: number | null;
  snippet: string;
}

export interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
  citations?: ChatCitation[];
}

export const historyFor = (messages: readonly ChatMessage[]) =>
  messages.slice(-CHAT_HISTORY_LIMIT).map(({ role, content }) => ({ role, content }));

/** The answer of "transcript-chat" as the page shows it; malformed citations are dropped. */
export function readChatAnswer(answer: unknown): ChatMessage {
  const a = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const citations = (Array.isArray(a.citations) ? a.citations : []).flatMap((c): ChatCitation[] => {
    if (typeof c !== 'object' || c === null) return [];
    const v = c as Record<string, unknown>;
    const order =
      typeof v.sequence_order === 'number' ? v.sequence_order : typeof v.segment === 'number' ? v.segment : null;
    if (order === null) return [];
    return [
      {
        sequenceOrder: order,
        speaker: typeof v.speaker === 'string' ? v.speaker : 'Unknown',
        startSeconds: typeof v.start_seconds === 'number' ? v.start_seconds : null,
        snippet: typeof v.snippet === 'string' ? v.snippet : typeof v.text === 'string' ? v.text : '',
      },
    ];
  });
  return { role: 'assistant', content: stripSegmentMarkers(typeof a.answer === 'string' ? a.answer : ''), citations };
}

/** Asks one question: the conversation with the answer, or without the question after any failure. */
export async function askQuestion(
  messages: readonly ChatMessage[],
  question: string,
  send: (history: { role: string; content: string }[]) => Promise<unknown>,
): Promise<{ messages: ChatMessage[]; error: unknown }> {
  const history = historyFor(messages);
  try {
    const answer = readChatAnswer(await send(history));
    return { messages: [...messages, { role: 'user', content: question }, answer], error: null };
  } catch (error) {
    return { messages: [...messages], error };
  }
}
