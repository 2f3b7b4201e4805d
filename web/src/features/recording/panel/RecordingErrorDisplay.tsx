// The error card: the code's title, the message, the code's action and Dismiss.
import { ERROR_MESSAGES, type RecordingErrorActionType, type RecordingErrorCode } from '../errors';
import type { Platform } from '../types';

interface Props {
  code: RecordingErrorCode;
  message: string | null;
  platform: Platform | null;
  onAction: (type: RecordingErrorActionType) => void;
  onDismiss: () => void;
}

export function RecordingErrorDisplay({ code, message, platform, onAction, onDismiss }: Props) {
  const entry = ERROR_MESSAGES[code];
  const action = entry.action;
  // The settings action exists only where the system has a settings page to open.
  const settingsOffered = platform === 'desktop-windows' || platform === 'desktop-macos';
  const showAction = action && (action.type !== 'OPEN_SETTINGS' || settingsOffered);
  return (
    <div role="alert" data-error-code={code} className="rounded-lg border border-destructive/60 bg-card p-4">
      <h3 className="font-semibold text-destructive">{entry.title}</h3>
      <p className="mt-1 text-sm">{message ?? entry.description}</p>
      {code === 'PERMISSION_DENIED_MICROPHONE' && platform === 'desktop-windows' && (
        <p className="mt-1 text-sm text-muted-foreground">
          Open Windows Settings &gt; Privacy &amp; Security &gt; Microphone and enable access for this app.
        </p>
      )}
      <div className="mt-3 flex gap-2">
        {showAction && (
          <button
            type="button"
            className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
            onClick={() => onAction(action.type)}
          >
            {action.label}
          </button>
        )}
        <button type="button" className="rounded-md border border-border px-3 py-1.5 text-sm" onClick={onDismiss}>
          Dismiss
        </button>
      </div>
    </div>
  );
}
