// "Ask AI" over the transcript: a side sheet that sends the question with the
// recent conversation; answers are shown as text, citations as chips.
import * as Dialog from '@radix-ui/react-dialog';
import { useRef, useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage, invokeEdgeFunction, isRateLimitedInvoke } from '../../backend';
import { ChatThread } from '../../components/ChatThread';
import { formatTalkTime } from './speakerAnalytics';
import { askQuestion, type ChatMessage } from './transcriptChat';

export function TranscriptChatSheet(props: {
  meetingId: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCitation: (sequenceOrder: number) => void;
}) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [question, setQuestion] = useState('');
  const [pending, setPending] = useState<string | null>(null);
  const abort = useRef<AbortController | null>(null);

  const ask = async () => {
    const q = question.trim();
    if (!q || pending) return;
    const controller = new AbortController();
    abort.current = controller;
    setPending(q);
    setQuestion('');
    const result = await askQuestion(messages, q, (history) =>
      invokeEdgeFunction(
        'transcript-chat',
        { meetingId: props.meetingId, question: q, conversationHistory: history },
        controller.signal,
      ),
    );
    if (controller.signal.aborted) return;
    setPending(null);
    setMessages(result.messages);
    if (result.error) {
      if (isRateLimitedInvoke(null, result.error))
        toast.error('Rate limit exceeded', { description: 'Please wait a moment before trying again.' });
      else toast.error(getUserMessage(result.error, "The assistant didn't answer. Try again."));
    }
  };
  const clear = () => {
    abort.current?.abort();
    setPending(null);
    setMessages([]);
  };
  return (
    <Dialog.Root open={props.open} onOpenChange={props.onOpenChange} modal={false}>
      <Dialog.Portal>
        <Dialog.Content className="fixed right-0 top-0 flex h-full w-[26rem] max-w-full flex-col gap-3 border-l bg-background p-4 shadow-lg">
          <Dialog.Title className="font-semibold">Ask AI</Dialog.Title>
          <Dialog.Description className="text-xs text-muted-foreground">
            Questions about this transcript
          </Dialog.Description>
          <ChatThread
            messages={messages}
            pending={pending}
            below={(m) =>
              m.citations?.map((c) => (
                <button
                  key={c.sequenceOrder}
                  className="mr-1 mt-1 rounded border px-1 text-xs"
                  onClick={() => props.onCitation(c.sequenceOrder)}
                >
                  {c.speaker} {c.startSeconds !== null ? formatTalkTime(c.startSeconds) : ''} {c.snippet}
                </button>
              ))
            }
            input={question}
            onInputChange={setQuestion}
            onSubmit={() => void ask()}
            submitLabel="Ask"
          />
          <div className="flex justify-between text-sm">
            <button onClick={clear}>Clear</button>
            <Dialog.Close>Close</Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
