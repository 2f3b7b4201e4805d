// The "What's New" dialog: each announcement with its category, version,
// title, sanitised HTML content and publishing date. "Got it" records the
// views; closing in any other way records nothing.
import * as Dialog from '@radix-ui/react-dialog';
import DOMPurify from 'dompurify';
import type { AnnouncementRow } from '../../backend';
import { categoryLabel, desktopWording } from './model';

const CATEGORY_COLOURS: Record<string, string> = {
  feature: 'bg-blue-600/20 text-blue-400',
  improvement: 'bg-green-600/20 text-green-400',
  bugfix: 'bg-orange-600/20 text-orange-400',
  announcement: 'bg-purple-600/20 text-purple-400',
};

const dateText = (iso: string | null) =>
  iso ? new Date(iso).toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' }) : '';

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  announcements: readonly AnnouncementRow[];
  isLoading: boolean;
  onGotIt: () => void;
}

export function WhatsNewModal({ open, onOpenChange, announcements, isLoading, onGotIt }: Props) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 flex max-h-[80vh] w-full max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">What&apos;s New</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">
            View the latest announcements and updates
          </Dialog.Description>
          {isLoading ? (
            <p>Loading announcements...</p>
          ) : announcements.length === 0 ? (
            <p>No announcements yet.</p>
          ) : (
            announcements.map((a) => {
              const category = (a.category ?? 'announcement').toLowerCase();
              return (
                <article
                  key={a.id}
                  className="flex flex-col gap-1 border-b border-border pb-3"
                  data-announcement={a.id}
                >
                  <div className="flex items-center gap-2 text-xs">
                    <span className={`rounded px-2 py-0.5 ${CATEGORY_COLOURS[category] ?? 'bg-muted'}`}>
                      {categoryLabel(a.category)}
                    </span>
                    {a.version && <span>{a.version}</span>}
                  </div>
                  <h3 className="font-medium">{desktopWording(a.title)}</h3>
                  <div
                    className="prose prose-sm text-sm"
                    // Backend HTML is sanitised before it is shown.
                    dangerouslySetInnerHTML={{ __html: DOMPurify.sanitize(desktopWording(a.content)) }}
                  />
                  <time className="text-xs text-muted-foreground">{dateText(a.published_at)}</time>
                </article>
              );
            })
          )}
          <div className="flex justify-end">
            <button type="button" className="rounded-md bg-primary px-4 py-2 text-primary-foreground" onClick={onGotIt}>
              Got it
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
