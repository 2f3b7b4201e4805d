// The project chat: a non-modal side panel over the reviewed meetings, with
// grouped suggested questions; answers list their source meetings, which open
// the meeting page.
import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage, invokeEdgeFunction, isRateLimitedInvoke } from '../../backend';
import { askProjectChat, SUGGESTED_QUESTIONS, type ProjectChatMessage } from './projectChat';

export function ProjectChatPanel(props: { projectId: string; open: boolean; onOpenChange: (open: boolean) => void }) {
  const navigate = useNavigate();
  const [messages, setMessages] = useState<ProjectChatMessage[]>([]);
  const [input, setInput] = useState('');
  const [pending, setPending] = useState<string | null>(null);

  const ask = async (text: string, from: ProjectChatMessage[] = messages) => {
    const question = text.trim();
    if (!question || pending) return;
    setPending(question);
    setInput('');
    const turn = await askProjectChat(
      from,
      question,
      (history) =>
        invokeEdgeFunction('project-chat', { projectId: props.projectId, question, conversationHistory: history }),
      (error) => isRateLimitedInvoke(null, error),
    );
    setPending(null);
    setMessages(turn.messages);
    setInput(turn.input);
    if (turn.rateLimited)
      toast.error('Rate limit exceeded', { description: 'Please wait a moment before trying again.' });
    else if (turn.error)
      toast.error('Error', { description: getUserMessage(turn.error, "The assistant didn't answer. Try again.") });
  };

  return (
    <Dialog.Root open={props.open} onOpenChange={props.onOpenChange} modal={false}>
      <Dialog.Portal>
        <Dialog.Content
          onInteractOutside={(e) => e.preventDefault()}
          className="fixed right-0 top-0 z-40 flex h-full w-[26rem] max-w-full flex-col gap-3 border-l bg-background p-4 shadow-lg"
        >
          <div className="flex items-center justify-between">
            <Dialog.Title className="font-semibold">Project Chat</Dialog.Title>
            <Dialog.Close className="rounded border px-2 text-sm" aria-label="Close">
              ×
            </Dialog.Close>
          </div>
          <Dialog.Description className="text-xs text-muted-foreground">
            Ask questions about reviewed meetings
          </Dialog.Description>
          <ul className="flex flex-1 flex-col gap-2 overflow-y-auto text-sm" aria-label="Conversation">
            {messages.length === 0 && !pending && (
              <li className="flex flex-col gap-2">
                {SUGGESTED_QUESTIONS.map((g) => (
                  <div key={g.group}>
                    <div className="text-xs font-medium text-muted-foreground">{g.group}</div>
                    {g.questions.map((q) => (
                      <button
                        key={q}
                        className="mr-1 mt-1 rounded border px-2 py-0.5 text-left text-xs"
                        onClick={() => void ask(q)}
                      >
                        {q}
                      </button>
                    ))}
                  </div>
                ))}
              </li>
            )}
            {messages.map((m, i) => (
              <li key={i} className={m.role === 'user' ? 'self-end rounded bg-muted p-2' : 'p-2'}>
                <p className="whitespace-pre-wrap">{m.content}</p>
                {m.unanswered && (
                  <button
                    className="mt-1 rounded border px-2 text-xs"
                    onClick={() => void ask(m.content, messages.slice(0, i))}
                  >
                    Retry
                  </button>
                )}
                {m.sources && m.sources.length > 0 && (
                  <div className="mt-1 text-xs">
                    Sources:{' '}
                    {m.sources.map((s) => (
                      <button
                        key={s.meetingId}
                        className="mr-1 underline"
                        onClick={() => void navigate(`/projects/${props.projectId}/meetings/${s.meetingId}`)}
                      >
                        {s.title}
                      </button>
                    ))}
                  </div>
                )}
              </li>
            ))}
            {pending && <li className="self-end rounded bg-muted p-2 opacity-70">{pending}</li>}
          </ul>
          <form
            className="flex gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              void ask(input);
            }}
          >
            <input
              aria-label="Question"
              placeholder="Ask about your meetings..."
              value={input}
              onChange={(e) => setInput(e.target.value)}
              className="flex-1 rounded border bg-transparent px-2 py-1 text-sm"
            />
            <button type="submit" disabled={!input.trim() || pending !== null} className="rounded border px-3 text-sm">
              Send
            </button>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
