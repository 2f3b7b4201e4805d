// The private-mode block of the account page's Privacy card: on a core that
// reports support, the default-on-device switch and the speaker models with
// download (cancellable, resumable) and removal; otherwise one line saying
// that private mode is not available on this computer.
import { useState } from 'react';
import * as Progress from '@radix-ui/react-progress';
import * as Switch from '@radix-ui/react-switch';
import { Loader2, Lock } from 'lucide-react';
import { toast } from 'sonner';
import { privateModeCommands, toPrivateModeError, type PrivateModeCommands } from './commands';
import { formatBytes, PRIVATE_MODE_COPY } from './copy';
import { usePrivateMode } from './usePrivateMode';

const COPY = PRIVATE_MODE_COPY.settings;
const BUTTON = 'rounded-md border border-border px-3 py-1.5 text-sm disabled:opacity-50';

interface Props {
  commands?: PrivateModeCommands;
}

export function PrivateModeSettings({ commands = privateModeCommands }: Props) {
  const privateMode = usePrivateMode(commands);
  const [progress, setProgress] = useState<{ received: number; total: number } | null>(null);
  const [removing, setRemoving] = useState(false);
  const { status } = privateMode;

  if (!privateMode.isDesktop || privateMode.isLoading) return null;

  if (!privateMode.supported || !status) {
    return (
      <section aria-label={COPY.title} className="mt-4 border-t border-border pt-4">
        <div className="flex items-start gap-2">
          <Lock aria-hidden className="mt-0.5 h-4 w-4 shrink-0" />
          <div>
            <h3 className="font-medium">{COPY.title}</h3>
            <p className="text-sm text-muted-foreground">{COPY.unsupported}</p>
          </div>
        </div>
      </section>
    );
  }

  const download = async () => {
    setProgress({ received: 0, total: status.modelsBytes });
    try {
      await commands.downloadSpeakerModels((p) => setProgress({ received: p.received, total: p.total }));
    } catch (rejection) {
      const error = toPrivateModeError(rejection);
      if (error.code !== 'cancelled') toast.error(error.message);
    } finally {
      setProgress(null);
      void privateMode.refreshStatus();
    }
  };

  const remove = async () => {
    setRemoving(true);
    try {
      const freed = await commands.deleteSpeakerModels();
      toast.success(COPY.removed(formatBytes(freed)));
    } catch (rejection) {
      toast.error(toPrivateModeError(rejection).message);
    } finally {
      setRemoving(false);
      void privateMode.refreshStatus();
    }
  };

  const percent = progress ? (progress.total > 0 ? Math.round((progress.received / progress.total) * 100) : 0) : 0;
  const partial = status.models.some((m) => m.partialBytes > 0);
  const freeSpace = status.freeDiskBytes === null ? '' : ` · ${COPY.freeSpace(formatBytes(status.freeDiskBytes))}`;

  return (
    <section aria-label={COPY.title} className="mt-4 space-y-4 border-t border-border pt-4">
      <div className="flex items-start justify-between gap-4">
        <div>
          <label htmlFor="private-mode-default" className="font-medium">
            {COPY.toggleLabel}
          </label>
          <p className="text-sm text-muted-foreground">{PRIVATE_MODE_COPY.privacyPromise}</p>
          <p className="text-sm text-muted-foreground">{COPY.toggleHelp}</p>
        </div>
        <Switch.Root
          id="private-mode-default"
          checked={privateMode.preferOnDevice}
          onCheckedChange={privateMode.setPreferOnDevice}
          className="relative h-6 w-11 shrink-0 rounded-full bg-muted data-[state=checked]:bg-primary"
        >
          <Switch.Thumb className="block h-5 w-5 translate-x-0.5 rounded-full bg-background transition-transform data-[state=checked]:translate-x-[22px]" />
        </Switch.Root>
      </div>

      <div className="space-y-2">
        <h4 className="font-medium">{COPY.modelsTitle}</h4>
        <p className="text-sm text-muted-foreground">{COPY.modelsHelp(formatBytes(status.modelsBytes))}</p>
        <p aria-live="polite" className="text-sm">
          {status.modelsInstalled ? COPY.modelsInstalled(formatBytes(status.modelsBytes)) : COPY.modelsMissing}
          {freeSpace}
        </p>
        {progress && (
          <div className="space-y-1">
            <Progress.Root value={percent} className="h-2 overflow-hidden rounded bg-muted">
              <Progress.Indicator className="h-full bg-primary" style={{ width: `${percent}%` }} />
            </Progress.Root>
            <p className="text-sm">{`${PRIVATE_MODE_COPY.form.downloading} ${percent}%`}</p>
          </div>
        )}
        {progress ? (
          <button type="button" className={BUTTON} onClick={() => void commands.cancelModelDownload().catch(() => {})}>
            {COPY.cancelDownload}
          </button>
        ) : status.modelsInstalled ? (
          <button type="button" className={BUTTON} disabled={removing} onClick={() => void remove()}>
            {removing && <Loader2 aria-hidden className="mr-1 inline h-4 w-4 animate-spin" />}
            {COPY.remove}
          </button>
        ) : (
          <button type="button" className={BUTTON} onClick={() => void download()}>
            {partial ? COPY.resume : COPY.download}
          </button>
        )}
        <p className="text-xs text-muted-foreground">{COPY.attribution}</p>
      </div>
    </section>
  );
}
