// The project chat's conversation: every earlier message goes as history; an
// answer's citations name meetings. A rate-limited question stays on screen
// to be retried; any other failure takes it out of the conversation and hands
// it back to the input.
export interface ChatSource {
  meetingId: string;
  title: string;
}

export interface ProjectChatMessage {
  role: 'user' | 'assistant';
  content: string;
  sources?: ChatSource[];
  /** A question the assistant refused for now (rate limit), shown with a retry. */
  unanswered?: boolean;
}

export interface ChatTurn {
  messages: ProjectChatMessage[];
  /** What the input should hold afterwards. */
  input: string;
  error: unknown;
  rateLimited: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

/** The answer of "project-chat"; citations without a meeting are dropped. */
export function readProjectAnswer(answer: unknown): ProjectChatMessage {
  const a = isObject(answer) ? answer : {};
  const sources = (Array.isArray(a.citations) ? a.citations : []).flatMap((c): ChatSource[] => {
    if (!isObject(c)) return [];
    const id = c.meetingId ?? c.meeting_id;
    if (typeof id !== 'string' || !id) return [];
    return [{ meetingId: id, title: typeof c.title === 'string' && c.title ? c.title : 'Meeting' }];
  });
  return { role: 'assistant', content: typeof a.answer === 'string' ? a.answer : '', sources };
}

export const chatHistory = (messages: readonly ProjectChatMessage[]) =>
  messages.filter((m) => !m.unanswered).map(({ role, content }) => ({ role, content }));

/** Asks one question over the answered conversation (a question left unanswered before is asked again here). */
export async function askProjectChat(
  messages: readonly ProjectChatMessage[],
  question: string,
  send: (history: { role: string; content: string }[]) => Promise<unknown>,
  isRateLimited: (error: unknown) => boolean,
): Promise<ChatTurn> {
  const answered = messages.filter((m) => !m.unanswered);
  try {
    const answer = readProjectAnswer(await send(chatHistory(answered)));
    return {
      messages: [...answered, { role: 'user', content: question }, answer],
      input: '',
      error: null,
      rateLimited: false,
    };
  } catch (error) {
    if (isRateLimited(error)) {
      return {
        messages: [...answered, { role: 'user', content: question, unanswered: true }],
        input: '',
        error,
        rateLimited: true,
      };
    }
    return { messages: answered, input: question, error, rateLimited: false };
  }
}

export const SUGGESTED_QUESTIONS: readonly { group: string; questions: readonly string[] }[] = [
  {
    group: 'Status',
    questions: ['What is the overall status of this project?', 'What changed since the last meeting?'],
  },
  { group: 'Work', questions: ['Which action items are overdue?', 'Who owns the most open action items?'] },
  {
    group: 'Risks and decisions',
    questions: ['What are the biggest open risks?', 'Which decisions are still unresolved?'],
  },
];
