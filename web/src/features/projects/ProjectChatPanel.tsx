// The project chat: a non-modal side panel over the reviewed meetings, with
// grouped suggested questions; answers list their source meetings, which open
// the meeting page.
import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage, invokeEdgeFunction, isRateLimitedInvoke } from '../../backend';
import { ChatThread } from '../../components/ChatThread';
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
          <ChatThread
            messages={messages}
            pending={pending}
            empty={
              <div className="flex flex-col gap-2">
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
              </div>
            }
            below={(m, i) => (
              <>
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
              </>
            )}
            input={input}
            onInputChange={setInput}
            onSubmit={() => void ask(input)}
            placeholder="Ask about your meetings..."
            submitLabel="Send"
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
