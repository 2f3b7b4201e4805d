// The upload banner above the main area: what is still on its way, or what
// failed with "Try again" and "Dismiss" (which asks first).
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { CloudAlert, CloudUpload, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { hasDesktopShell } from '../../bridge';
import type { UploadQueueInterface } from './types';
import { useUploadQueue } from './useUploadQueue';

export const recordingsLabel = (n: number) => `${n} recording${n === 1 ? '' : 's'}`;

export function dismissTexts(label: string, desktop: boolean) {
  return desktop
    ? {
        title: `Stop reporting ${label}?`,
        text: `Quorvel will stop warning you about ${label}. The audio files stay on this computer, so nothing is deleted.`,
        confirm: 'Dismiss',
        done: `Stopped reporting ${label}`,
      }
    : {
        title: `Discard ${label}?`,
        text: `This permanently deletes ${label} that never reached the cloud. This device holds the only copy, so the audio cannot be recovered afterwards.`,
        confirm: 'Discard',
        done: `Discarded ${label}`,
      };
}

const buttonClass =
  'inline-flex items-center gap-1 rounded-md border border-current px-3 py-1 text-sm font-medium disabled:opacity-50';

export interface UploadQueueIndicatorProps {
  /** The queue to show (tests); the banner's view over the page's queues otherwise. */
  getQueue?: () => UploadQueueInterface;
  desktop?: boolean;
}

export function UploadQueueIndicator({ getQueue, desktop }: UploadQueueIndicatorProps) {
  const queue = useUploadQueue(getQueue);
  const isDesktop = desktop ?? hasDesktopShell();
  const [confirming, setConfirming] = useState(false);
  const [dismissing, setDismissing] = useState(false);
  const { stats } = queue;

  if (!queue.hasActiveUploads && !queue.hasFailedUploads) return null;

  if (queue.hasFailedUploads) {
    const label = recordingsLabel(stats.failed);
    const texts = dismissTexts(label, isDesktop);
    const retry = async () => {
      try {
        await queue.retryAll();
        toast.success(`Retrying ${label}…`);
      } catch (error) {
        toast.error(getUserMessage(error));
      }
    };
    const dismiss = async () => {
      setDismissing(true);
      try {
        await queue.dismissAll();
        setConfirming(false);
        toast.success(texts.done);
      } catch (error) {
        toast.error(getUserMessage(error));
      } finally {
        setDismissing(false);
      }
    };
    return (
      <div
        role="status"
        aria-live="polite"
        data-testid="upload-banner"
        className="flex items-center gap-3 bg-destructive px-4 py-2 text-sm text-destructive-foreground"
      >
        <CloudAlert aria-hidden="true" className="h-4 w-4 shrink-0" />
        <span className="flex-1">{label} failed to upload</span>
        <button type="button" className={buttonClass} disabled={queue.busy} onClick={() => void retry()}>
          {queue.busy && <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />}
          Try again
        </button>
        <AlertDialog.Root open={confirming} onOpenChange={(open) => !dismissing && setConfirming(open)}>
          <AlertDialog.Trigger asChild>
            <button
              type="button"
              className={buttonClass}
              disabled={queue.busy}
              aria-label={`Dismiss the warning about ${label} that failed to upload`}
            >
              Dismiss
            </button>
          </AlertDialog.Trigger>
          <AlertDialog.Portal>
            <AlertDialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
            <AlertDialog.Content className="fixed left-1/2 top-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-lg bg-background p-6 text-foreground shadow-lg">
              <AlertDialog.Title className="text-lg font-semibold">{texts.title}</AlertDialog.Title>
              <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">
                {texts.text}
              </AlertDialog.Description>
              <div className="mt-4 flex justify-end gap-2">
                <AlertDialog.Cancel asChild>
                  <button type="button" className="rounded-md border px-3 py-1 text-sm" disabled={dismissing}>
                    Keep
                  </button>
                </AlertDialog.Cancel>
                <button
                  type="button"
                  disabled={dismissing}
                  onClick={() => void dismiss()}
                  className={`inline-flex items-center gap-1 rounded-md px-3 py-1 text-sm ${
                    isDesktop ? 'bg-primary text-primary-foreground' : 'bg-destructive text-destructive-foreground'
                  }`}
                >
                  {dismissing && <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />}
                  {texts.confirm}
                </button>
              </div>
            </AlertDialog.Content>
          </AlertDialog.Portal>
        </AlertDialog.Root>
      </div>
    );
  }

  const n = stats.pending + stats.uploading;
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="upload-banner"
      className="flex items-center gap-3 bg-muted px-4 py-2 text-sm text-muted-foreground"
    >
      {stats.uploading > 0 ? (
        <Loader2 aria-hidden="true" data-testid="upload-spinner" className="h-4 w-4 animate-spin" />
      ) : (
        <CloudUpload aria-hidden="true" className="h-4 w-4" />
      )}
      <span>{`Uploading ${recordingsLabel(n)}…`}</span>
    </div>
  );
}
